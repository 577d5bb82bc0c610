export interface Provider {
  id: string;
  name: string;
  models: readonly string[];
}

export const PROVIDERS: readonly Provider[] = [
  {
    id: "ollama",
    name: "Ollama Cloud",
    models: [
      "minimax-m2.7:cloud",
      "llama3.3:cloud",
      "qwen3:cloud",
      "deepseek-r1:cloud",
      "gemma3:cloud",
    ],
  },
  {
    id: "anthropic",
    name: "Anthropic",
    models: ["claude-sonnet-4-20250514", "claude-opus-4-20250514", "claude-haiku-4-5-20251001"],
  },
  { id: "openai", name: "OpenAI", models: ["gpt-4o", "gpt-4o-mini", "o3-mini"] },
];

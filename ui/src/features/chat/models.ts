export interface ChatModel {
  id: string;
  label: string;
  provider: string;
  supportsTools: boolean;
}

export const DEFAULT_MODEL_ID = "minimax-m2.7:cloud";

export const CHAT_MODELS: readonly ChatModel[] = [
  {
    id: "claude-sonnet-4-6",
    label: "Claude Sonnet 4.6",
    provider: "Anthropic",
    supportsTools: true,
  },
  {
    id: "claude-haiku-4-5-20251001",
    label: "Claude Haiku 4.5",
    provider: "Anthropic",
    supportsTools: true,
  },
  { id: "minimax-m2.7:cloud", label: "MiniMax M2.7", provider: "Ollama", supportsTools: false },
  { id: "llama3.3:cloud", label: "Llama 3.3", provider: "Ollama", supportsTools: false },
  { id: "qwen3:cloud", label: "Qwen 3", provider: "Ollama", supportsTools: false },
  { id: "deepseek-r1:cloud", label: "DeepSeek R1", provider: "Ollama", supportsTools: false },
  { id: "gemma3:cloud", label: "Gemma 3", provider: "Ollama", supportsTools: false },
];

export function findModel(id: string): ChatModel | undefined {
  return CHAT_MODELS.find((m) => m.id === id);
}

/** Models set elsewhere (Gateway administration) may be missing from the table; they get no tools. */
export function modelSupportsTools(id: string): boolean {
  return findModel(id)?.supportsTools ?? false;
}

export function modelLabel(id: string): string {
  return findModel(id)?.label ?? id;
}

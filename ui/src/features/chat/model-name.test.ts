import { expect, test } from "vitest";
import { modelDisplayName } from "./model-name";

test.each([
  ["claude-3-5-sonnet-latest", "Claude Sonnet"],
  ["anthropic/claude-opus-4", "Claude Opus"],
  ["opus-and-sonnet", "Claude Sonnet"],
  ["gpt-4o-mini", "gpt 4o"],
  ["minimax-m2.7:cloud", "minimax m2.7:cloud"],
  ["llama3", "llama3"],
])("%s is shown as %s", (id, shown) => {
  expect(modelDisplayName(id)).toBe(shown);
});

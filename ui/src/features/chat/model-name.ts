/** How the status bar names a chat model. */
export function modelDisplayName(modelId: string): string {
  if (modelId.includes("sonnet")) return "Claude Sonnet";
  if (modelId.includes("opus")) return "Claude Opus";
  return modelId.split("-").slice(0, 2).join(" ");
}

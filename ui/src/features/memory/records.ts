// How memory texts become values and back.

/** The scopes in the order every selector lists them, with their labels. */
export const SCOPES: readonly { value: string; label: string }[] = [
  { value: "institutional", label: "Institutional" },
  { value: "entity", label: "Entity" },
  { value: "project", label: "Project" },
  { value: "team", label: "Team" },
];

/** `tags` text as a list: null or text that is not a JSON array of texts gives none. */
export function parseTags(text: string | null | undefined): string[] {
  if (!text) return [];
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? value.filter((t): t is string => typeof t === "string") : [];
  } catch {
    return [];
  }
}

/** A comma-separated input as its trimmed, non-empty pieces, in order. */
export function splitList(text: string): string[] {
  return text
    .split(",")
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "");
}

// What the Packs view makes of the text in its text area: the parsed pack or
// the parser's complaint, and the preview of a parsed pack.
export type Pack = Record<string, unknown>;

export interface ParsedText {
  pack: Pack | null;
  /** Empty, or what "JSON error: " is followed by. */
  error: string;
}

export function parsePackText(text: string): ParsedText {
  if (!text.trim()) return { pack: null, error: "" };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (err) {
    return { pack: null, error: err instanceof Error ? err.message : String(err) };
  }
  if (typeof value !== "object" || value === null || Array.isArray(value))
    return { pack: null, error: "pack must be a JSON object" };
  return { pack: value as Pack, error: "" };
}

export interface PackPreview {
  name: string;
  slug: string;
  version: string;
  /** The entity type's singular label (or slug); null without an entity. */
  entity: string | null;
  counts: { profiles: number; skills: number; workflows: number; automations: number };
}

const textOr = (value: unknown, fallback: string) =>
  typeof value === "string" && value ? value : fallback;
const lengthOf = (value: unknown) => (Array.isArray(value) ? value.length : 0);

function entityLabel(entity: unknown): string | null {
  if (typeof entity !== "object" || entity === null || Array.isArray(entity)) return null;
  const { labelSingular, slug } = entity as Record<string, unknown>;
  return textOr(labelSingular, textOr(slug, ""));
}

export function previewOf(pack: Pack): PackPreview {
  return {
    name: textOr(pack.name, "(missing name)"),
    slug: textOr(pack.slug, "?"),
    version: textOr(pack.version, "?"),
    entity: entityLabel(pack.entity),
    counts: {
      profiles: lengthOf(pack.profiles),
      skills: lengthOf(pack.skills),
      workflows: lengthOf(pack.workflows),
      automations: lengthOf(pack.automations),
    },
  };
}

// Reading the members of Gateway records that the endpoint decoders pass
// through unchecked: a member of the wrong kind reads as absent, so one odd
// row never hides a whole list.

export type FieldRecord = Record<string, unknown>;

/** The time stamp of a record made here, as the Gateway writes its own. */
export function nowIso(): string {
  return new Date().toISOString();
}

export function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

export function optionalText(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value : undefined;
}

/** Parses JSON carried as text; null, unparsable or the wrong kind gives `fallback`. */
export function parsedJson<T>(value: unknown, fallback: T, accept: (v: unknown) => boolean): T {
  if (typeof value !== "string") return accept(value) && value !== null ? (value as T) : fallback;
  try {
    const parsed: unknown = JSON.parse(value);
    return accept(parsed) && parsed !== null ? (parsed as T) : fallback;
  } catch {
    return fallback;
  }
}

export const isObject = (v: unknown) => typeof v === "object" && !Array.isArray(v);

/** The item as a record; throws for anything else, which keeps the caches. */
export function fieldRecord(value: unknown, kind: string): FieldRecord {
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    throw new Error(`${kind} record is not an object`);
  }
  return value as FieldRecord;
}

/** The Gateway's "error" status is shown as paused: the user resumes it by activating. */
export function localStatus(value: unknown): string {
  return value === "error" ? "paused" : text(value);
}

/** A member holding a JSON array of texts as text; null or anything else gives none. */
export function textList(value: unknown): string[] {
  const list = parsedJson<unknown>(value, [], Array.isArray);
  return Array.isArray(list) ? list.filter((t): t is string => typeof t === "string") : [];
}

/** A comma-separated input as the list a body sends: trimmed pieces, empty ones dropped. */
export function splitList(input: string): string[] {
  return input
    .split(",")
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "");
}

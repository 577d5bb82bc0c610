// How entity texts become values and back.
import type { FieldDefinition, FieldValue } from "./api";

/** `fields` text as an object; null or anything but a JSON object gives an empty one. */
export function parseFields(text: string | null | undefined): Record<string, FieldValue> {
  if (!text) return {};
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === "object" && !Array.isArray(value)
      ? (value as Record<string, FieldValue>)
      : {};
  } catch {
    return {};
  }
}

export function fieldText(value: FieldValue | undefined): string {
  return value === null || value === undefined ? "" : String(value);
}

/**
 * The fields to send: the stored ones with each edited text written over its
 * key; a key whose stored value was a number goes out as a number when its
 * edited text, not blank, reads as one.
 */
export function fieldsToSend(
  stored: Record<string, FieldValue>,
  edited: Record<string, string>,
): Record<string, FieldValue> {
  const out: Record<string, FieldValue> = { ...stored };
  for (const [key, text] of Object.entries(edited)) {
    const number = Number(text);
    out[key] =
      typeof stored[key] === "number" && text.trim() !== "" && Number.isFinite(number)
        ? number
        : text;
  }
  return out;
}

export interface FieldRow {
  key: string;
  label: string;
  type: string;
  placeholder: string;
}

/** The schema from the form's rows: blank keys skipped, a later row wins over an earlier one. */
export function schemaFromRows(rows: readonly FieldRow[]): Record<string, FieldDefinition> {
  const schema: Record<string, FieldDefinition> = {};
  for (const row of rows) {
    const key = row.key.trim();
    if (key === "") continue;
    schema[key] = {
      label: row.label.trim() || row.key,
      type: row.type,
      placeholder: row.placeholder,
    };
  }
  return schema;
}

// The run form built from a workflow's input schema: one field per member,
// its values sent as the JSON text of one object.
export type FieldType = "string" | "number" | "boolean";

export interface InputField {
  key: string;
  type: FieldType;
  required: boolean;
  placeholder: string;
}

/** The schema's fields in member order; none for an empty or unreadable schema. */
export function inputFields(schemaText: string): InputField[] {
  let schema: unknown;
  try {
    schema = JSON.parse(schemaText);
  } catch {
    return [];
  }
  if (!schema || typeof schema !== "object" || Array.isArray(schema)) return [];
  return Object.entries(schema as Record<string, unknown>).map(([key, raw]) => {
    const member = (raw && typeof raw === "object" ? raw : {}) as Record<string, unknown>;
    const type: FieldType =
      member.type === "number" || member.type === "integer"
        ? "number"
        : member.type === "boolean"
          ? "boolean"
          : "string";
    return {
      key,
      type,
      required: member.required === true,
      placeholder: typeof member.placeholder === "string" ? member.placeholder : "",
    };
  });
}

export type FieldValues = Record<string, string | boolean>;

export type FormInput = { input: string } | { error: string };

/**
 * The run input for the form's values: required fields must be filled and
 * numbers must read as numbers. Empty optional fields are left out.
 */
export function formInput(fields: InputField[], values: FieldValues): FormInput {
  const input: Record<string, unknown> = {};
  for (const field of fields) {
    const value = values[field.key];
    if (field.type === "boolean") {
      input[field.key] = value === true;
      continue;
    }
    const written = typeof value === "string" ? value : "";
    if (written.trim() === "") {
      if (field.required) return { error: `${field.key} is required` };
      continue;
    }
    if (field.type === "number") {
      const number = Number(written);
      if (!Number.isFinite(number)) return { error: `${field.key} must be a number` };
      input[field.key] = number;
    } else {
      input[field.key] = written;
    }
  }
  return { input: JSON.stringify(input) };
}

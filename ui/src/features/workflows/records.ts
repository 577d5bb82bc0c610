// Workflow records as the Gateway delivers them, read once at the boundary,
// and what the editor sends back.
export const PATTERNS = [
  { value: "sequential", label: "Sequential chain" },
  { value: "parallel", label: "Parallel network" },
  { value: "qa_loop", label: "QA loop (retry until scored)" },
];

export interface WorkflowStep {
  name: string;
  skillId: string;
  inputTemplate?: string;
  modelPreference?: string;
}

export interface Workflow {
  id: string;
  slug: string;
  name: string;
  description?: string;
  pattern: string;
  status: string;
  /** Absent when the Gateway left the list out (list items). */
  steps?: WorkflowStep[];
  config: string;
  inputSchema: string;
  updatedAt: string;
}

type Loose = Record<string, unknown>;

const text = (value: unknown): string | undefined =>
  typeof value === "string" ? value : undefined;

// Config and input schema travel as JSON text; an object sent as JSON is
// accepted too, written back as text.
const jsonText = (value: unknown, fallback: string): string =>
  typeof value === "string"
    ? value
    : value && typeof value === "object"
      ? JSON.stringify(value)
      : fallback;

function readStep(raw: unknown): WorkflowStep {
  const step = (raw ?? {}) as Loose;
  const out: WorkflowStep = { name: text(step.name) ?? "", skillId: text(step.skill_id) ?? "" };
  const template = text(step.input_template);
  if (template !== undefined) out.inputTemplate = template;
  const model = text(step.model_preference);
  if (model) out.modelPreference = model;
  return out;
}

export function readWorkflow(record: Loose): Workflow {
  return {
    id: String(record.id ?? ""),
    slug: text(record.slug) ?? "",
    name: text(record.name) ?? "",
    description: text(record.description) || undefined,
    pattern: text(record.pattern) ?? "sequential",
    status: text(record.status) ?? "",
    steps: Array.isArray(record.steps) ? record.steps.map(readStep) : undefined,
    config: jsonText(record.config, "{}"),
    inputSchema: jsonText(record.input_schema, "{}"),
    updatedAt: text(record.updated_at) ?? "",
  };
}

export const patternLabel = (pattern: string): string =>
  PATTERNS.find((p) => p.value === pattern)?.label ?? pattern;

/** What the editor holds; steps may lack a skill until one is chosen. */
export interface EditorFields {
  slug: string;
  name: string;
  description: string;
  pattern: string;
  config: string;
  inputSchema: string;
  steps: WorkflowStep[];
}

export type SaveCheck = { body: Loose } | { error: string };

function parsedOrEmpty(value: string): { ok: true; value: unknown } | { ok: false } {
  if (value.trim() === "") return { ok: true, value: {} };
  try {
    return { ok: true, value: JSON.parse(value) };
  } catch {
    return { ok: false };
  }
}

/** The body of a save, or the message that stops it. */
export function workflowBody(fields: EditorFields): SaveCheck {
  const slug = fields.slug.trim();
  const name = fields.name.trim();
  if (!slug || !name) return { error: "slug and name required" };
  const config = parsedOrEmpty(fields.config);
  if (!config.ok) return { error: "config must be valid JSON" };
  const inputSchema = parsedOrEmpty(fields.inputSchema);
  if (!inputSchema.ok) return { error: "input schema must be valid JSON" };
  const body: Loose = { slug, name, pattern: fields.pattern };
  const description = fields.description.trim();
  if (description) body.description = description;
  body.config = config.value;
  body.inputSchema = inputSchema.value;
  body.steps = fields.steps
    .filter((s) => s.skillId)
    .map((s) => {
      const step: Loose = { name: s.name, skillId: s.skillId };
      if (s.inputTemplate !== undefined) step.inputTemplate = s.inputTemplate;
      if (s.modelPreference) step.modelPreference = s.modelPreference;
      return step;
    });
  return { body };
}

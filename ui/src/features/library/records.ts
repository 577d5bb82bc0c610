// The library's local records and how Gateway records become them.

export interface Skill {
  id: string;
  name: string;
  description: string;
  category: string;
  systemPrompt: string;
  tier: string;
  createdAt: string;
}

export interface TriggerConfig {
  senderContains?: string;
  subjectContains?: string;
  secret?: string;
  [key: string]: unknown;
}

export interface Assistant {
  id: string;
  name: string;
  description: string;
  systemPrompt: string;
  status: string;
  trigger: string;
  triggerConfig: TriggerConfig;
  selectedTools: string[];
  lastRunAt?: string;
  lastRunStatus?: string;
  runCount: number;
  createdAt: string;
}

export interface Channel {
  type: string;
  id: string;
  name: string;
}

export interface Automation {
  id: string;
  name: string;
  description: string;
  systemPrompt: string;
  scheduleCron?: string;
  scheduleHour: string;
  scheduleMinute: string;
  schedulePeriod: string;
  frequency: string;
  channels: Channel[];
  tools: string[];
  status: string;
  lastRunAt?: string;
  lastRunStatus?: string;
  runCount: number;
  createdAt: string;
}

export interface Tool {
  id: string;
  name: string;
  toolType: string;
  color: string;
  letter: string;
  connected: boolean;
  createdAt: string;
}

export const GATEWAY_TOOL_COLOR = "#0f6e56";
export const TEMP_PREFIX = "tmp-";

export function isTemporaryId(id: string): boolean {
  return id.startsWith(TEMP_PREFIX);
}

export function temporaryId(): string {
  return TEMP_PREFIX + crypto.randomUUID();
}

export function nowIso(): string {
  return new Date().toISOString();
}

/** Lower-case words joined by "-", cut to 50, then "-" and four base-36 time digits. */
export function skillSlug(name: string, nowMs: number = Date.now()): string {
  const base = name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .slice(0, 50);
  return `${base}-${nowMs.toString(36).slice(-4)}`;
}

/**
 * The 12-hour clock of a cron text's minute and hour fields. An hour field
 * that is not a plain number (a "*", a list, a range or a step) has no
 * single clock time and is shown as written, without AM or PM.
 */
export function clockFromCron(cron: string | null | undefined): {
  scheduleHour: string;
  scheduleMinute: string;
  schedulePeriod: string;
} {
  const fields = (cron || "0 10 * * *").split(" ");
  const minuteText = fields[0] || "0";
  const hourText = fields[1] || "10";
  const scheduleMinute = minuteText.length === 1 ? "0" + minuteText : minuteText;
  if (!/^\d+$/.test(hourText))
    return { scheduleHour: hourText, scheduleMinute, schedulePeriod: "" };
  const h = parseInt(hourText, 10);
  const hour12 = h === 0 ? 12 : h > 12 ? h - 12 : h;
  return {
    scheduleHour: String(hour12).padStart(2, "0"),
    scheduleMinute,
    schedulePeriod: h < 12 ? "AM" : "PM",
  };
}

type GatewayRecord = Record<string, unknown>;

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function optionalText(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value : undefined;
}

/** Parses JSON carried as text; null, unparsable or the wrong kind gives `fallback`. */
function parsedJson<T>(value: unknown, fallback: T, accept: (v: unknown) => boolean): T {
  if (typeof value !== "string") return accept(value) && value !== null ? (value as T) : fallback;
  try {
    const parsed: unknown = JSON.parse(value);
    return accept(parsed) && parsed !== null ? (parsed as T) : fallback;
  } catch {
    return fallback;
  }
}

const isObject = (v: unknown) => typeof v === "object" && !Array.isArray(v);

function localStatus(value: unknown): string {
  return value === "error" ? "paused" : text(value);
}

function record(value: unknown, kind: string): GatewayRecord {
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    throw new Error(`${kind} record is not an object`);
  }
  return value as GatewayRecord;
}

export function skillFromGateway(
  item: unknown,
  detail: { latestVersion?: { system_prompt?: unknown; model_tier?: unknown } | null } | null,
): Skill {
  const r = record(item, "skill");
  const latest = detail?.latestVersion ?? null;
  return {
    id: text(r.id),
    name: text(r.name),
    description: text(r.description),
    category: text(r.category),
    systemPrompt: text(latest?.system_prompt),
    tier: optionalText(latest?.model_tier) ?? "standard",
    createdAt: text(r.created_at),
  };
}

export function assistantFromGateway(item: unknown): Assistant {
  const r = record(item, "assistant");
  const result: Assistant = {
    id: text(r.id),
    name: text(r.name),
    description: text(r.description),
    systemPrompt: text(r.system_prompt),
    status: localStatus(r.status),
    trigger: text(r.trigger_type),
    triggerConfig: parsedJson<TriggerConfig>(r.trigger_config, {}, isObject),
    selectedTools: parsedJson<string[]>(r.tools, [], Array.isArray),
    runCount: 0,
    createdAt: optionalText(r.created_at) ?? nowIso(),
  };
  const lastRunAt = optionalText(r.last_run_at);
  const lastRunStatus = optionalText(r.last_run_status);
  if (lastRunAt) result.lastRunAt = lastRunAt;
  if (lastRunStatus) result.lastRunStatus = lastRunStatus;
  return result;
}

export function automationFromGateway(item: unknown): Automation {
  const r = record(item, "automation");
  const result: Automation = {
    id: text(r.id),
    name: text(r.name),
    description: text(r.description),
    systemPrompt: text(r.system_prompt),
    ...clockFromCron(optionalText(r.schedule_cron)),
    frequency: "every-day",
    channels: parsedJson<Channel[]>(r.channels, [], Array.isArray),
    tools: parsedJson<string[]>(r.tools, [], Array.isArray),
    status: localStatus(r.status),
    runCount: 0,
    createdAt: optionalText(r.created_at) ?? nowIso(),
  };
  if (typeof r.schedule_cron === "string") result.scheduleCron = r.schedule_cron;
  const lastRunAt = optionalText(r.last_run_at);
  if (lastRunAt) result.lastRunAt = lastRunAt;
  return result;
}

export function toolFromGateway(item: unknown): Tool {
  const r = record(item, "tool");
  if (typeof r.name !== "string" || r.name === "") throw new Error("tool record without a name");
  return {
    id: text(r.id),
    name: r.name,
    toolType: text(r.tool_type),
    color: GATEWAY_TOOL_COLOR,
    letter: r.name.charAt(0).toUpperCase(),
    connected: r.status === "connected",
    createdAt: optionalText(r.created_at) ?? nowIso(),
  };
}

// An automation as the interface keeps it, and how the Gateway's becomes one.
import {
  fieldRecord,
  localStatus,
  nowIso,
  optionalText,
  parsedJson,
  text,
} from "../../platform/gateway/fields";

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
  /** The IANA zone the Gateway reads the cron text in. */
  scheduleTimezone?: string;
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

export type NewAutomation = Omit<Automation, "id" | "createdAt">;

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

export function automationFromGateway(item: unknown): Automation {
  const r = fieldRecord(item, "automation");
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
  if (typeof r.schedule_timezone === "string") result.scheduleTimezone = r.schedule_timezone;
  const lastRunAt = optionalText(r.last_run_at);
  if (lastRunAt) result.lastRunAt = lastRunAt;
  return result;
}

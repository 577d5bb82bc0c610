// An assistant as the interface keeps it, and how the Gateway's becomes one.
import {
  fieldRecord,
  isObject,
  localStatus,
  nowIso,
  optionalText,
  parsedJson,
  text,
} from "../../platform/gateway/fields";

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

export type NewAssistant = Omit<
  Assistant,
  "id" | "createdAt" | "trigger" | "triggerConfig" | "selectedTools" | "runCount"
> &
  Partial<Pick<Assistant, "trigger" | "triggerConfig" | "selectedTools" | "runCount">>;

export function assistantFromGateway(item: unknown): Assistant {
  const r = fieldRecord(item, "assistant");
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

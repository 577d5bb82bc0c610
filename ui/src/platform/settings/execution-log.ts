// The local execution log: one record per completed model request (chat
// turns and Run Now), oldest first, kept to the newest 500. The Gateway
// Admin view reads it for usage figures and its audit list.
import { localSettings, type LocalSettings } from "./local-settings";

export const KEY_EXECUTION_LOG = "zenlark_execution_log";
export const EXECUTION_LOG_LIMIT = 500;

export interface ExecutionRecord {
  id: string;
  timestamp: string;
  entityName: string;
  action: string;
  model: string;
  tokens: number;
  status: string;
}

export function readExecutionLog(settings: LocalSettings = localSettings): ExecutionRecord[] {
  const log = settings.readJson<unknown>(KEY_EXECUTION_LOG, []);
  return Array.isArray(log) ? (log as ExecutionRecord[]) : [];
}

export function appendExecution(
  record: Omit<ExecutionRecord, "id" | "timestamp">,
  settings: LocalSettings = localSettings,
  now: Date = new Date(),
): void {
  const entry: ExecutionRecord = {
    id: crypto.randomUUID(),
    timestamp: now.toISOString(),
    ...record,
  };
  const log = [...readExecutionLog(settings), entry];
  settings.writeJson(KEY_EXECUTION_LOG, log.slice(-EXECUTION_LOG_LIMIT));
}

import { describe, expect, it } from "vitest";
import { appendExecution, KEY_EXECUTION_LOG, readExecutionLog } from "./execution-log";
import type { LocalSettings } from "./local-settings";

function memorySettings(initial: Record<string, string> = {}): LocalSettings {
  const values = new Map(Object.entries(initial));
  return {
    getItem: (key) => values.get(key) ?? null,
    setItem: (key, value) => void values.set(key, value),
    removeItem: (key) => void values.delete(key),
    readJson<T>(key: string, fallback: T): T {
      try {
        return (JSON.parse(values.get(key) ?? "") as T) ?? fallback;
      } catch {
        return fallback;
      }
    },
    writeJson: (key, value) => void values.set(key, JSON.stringify(value)),
  };
}

const record = { entityName: "Chat", action: "chat", model: "m", tokens: 3, status: "success" };

describe("execution log", () => {
  it("reads unparsable or non-list text as an empty log", () => {
    for (const text of ["{", '{"a":1}', ""])
      expect(readExecutionLog(memorySettings({ [KEY_EXECUTION_LOG]: text }))).toEqual([]);
  });

  it("appends oldest first and keeps only the newest 500", () => {
    const settings = memorySettings();
    for (let i = 0; i < 503; i++) appendExecution({ ...record, tokens: i }, settings);
    const log = readExecutionLog(settings);
    expect(log).toHaveLength(500);
    expect(log[0].tokens).toBe(3);
    expect(log[499].tokens).toBe(502);
    expect(log[499]).toMatchObject({ entityName: "Chat", action: "chat", status: "success" });
  });
});

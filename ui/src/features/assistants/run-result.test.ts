import { describe, expect, it } from "vitest";
import { RUN_QUEUED, resultOfFailure, resultOfReply, usageText } from "./run-result";

const NOW = "2026-04-17T10:00:00.000Z";

describe("run replies", () => {
  it.each([
    [
      "success with usage",
      { status: "success", outputPreview: "Done.", tokens: 1234, cost: 0.0012 },
      "assistant",
      { success: true, output: "Done.", tokens: 1234, cost: 0.0012 },
      { lastRunAt: NOW, lastRunStatus: "success", runCount: 3 },
    ],
    [
      "success without output",
      { status: "success", outputPreview: "" },
      "automation",
      { success: true, output: "(no output)" },
      { lastRunAt: NOW, lastRunStatus: "success", runCount: 3 },
    ],
    [
      "an automation still running was queued",
      { status: "running", error: null },
      "automation",
      { success: true, output: RUN_QUEUED },
      null,
    ],
    [
      "an assistant still running counts as failed",
      { status: "running", error: null },
      "assistant",
      { success: false, output: "Run failed" },
      { lastRunAt: NOW, lastRunStatus: "error" },
    ],
    [
      "error with its text",
      { status: "error", error: "No model provider" },
      "assistant",
      { success: false, output: "No model provider" },
      { lastRunAt: NOW, lastRunStatus: "error" },
    ],
  ] as const)("%s", (_name, reply, kind, result, bookkeeping) => {
    expect(resultOfReply(reply, kind, 2, NOW)).toEqual({ result, bookkeeping });
  });

  it("a failed request shows its message", () => {
    expect(resultOfFailure(new Error("API Error 500: boom"))).toEqual({
      success: false,
      output: "API Error 500: boom",
    });
    expect(resultOfFailure(new Error(""))).toEqual({ success: false, output: "Unknown error" });
  });

  it.each([
    [{ success: true, output: "", tokens: 1234, cost: 0.5 }, "1,234 tokens · $0.5000"],
    [{ success: true, output: "", cost: 0.00012 }, " · $0.0001"],
    [{ success: true, output: "" }, ""],
  ])("usage %j", (result, text) => {
    expect(usageText(result)).toBe(text);
  });
});

import { describe, expect, it } from "vitest";
import type { ExecutionRow } from "../automations";
import {
  durationText,
  mergeRows,
  shownRows,
  totals,
  triggerText,
  workflowRow,
  type ActivityRow,
} from "./rows";

const run = (id: string, started: string, extra: Partial<ActivityRow> = {}): ExecutionRow =>
  ({
    id,
    kind: "automation",
    name: "Digest",
    parentId: "m1",
    status: "success",
    started_at: started,
    ...extra,
  }) as ExecutionRow;

describe("activity rows", () => {
  it("a workflow run without a name is listed under its id, its tokens the total, no model", () => {
    expect(
      workflowRow({ id: "r1", workflow_id: "wf-9", tokens_total: 42, started_at: "2026" }),
    ).toMatchObject({
      kind: "workflow",
      name: "wf-9",
      parentId: "wf-9",
      tokens_prompt: 0,
      tokens_completion: 42,
      estimated_cost: 0,
      model_used: null,
    });
  });

  it("merges newest first and refuses a row without a start", () => {
    const rows = mergeRows(
      [run("a", "2026-04-17T10:00:00.000Z"), run("b", "2026-04-17T12:00:00.000Z")],
      [{ id: "w", workflow_id: "wf", started_at: "2026-04-17T11:00:00.000Z" }],
    );
    expect(rows.map((r) => r.id)).toEqual(["b", "w", "a"]);
    expect(() => mergeRows([run("x", null as unknown as string)], [])).toThrow();
  });

  it("filters by kind and status and totals what is shown", () => {
    const rows = [
      run("a", "1", { tokens_prompt: 1000, tokens_completion: 234, estimated_cost: "0.5" }),
      run("b", "2", { kind: "assistant", status: "error", estimated_cost: "n/a" }),
      run("c", "3", { status: "running", tokens_prompt: null, estimated_cost: 0.25 }),
    ] as ActivityRow[];
    expect(totals(shownRows(rows, "all", "all"))).toEqual({ runs: 3, tokens: 1234, cost: 0.75 });
    expect(shownRows(rows, "assistant", "all").map((r) => r.id)).toEqual(["b"]);
    expect(totals(shownRows(rows, "workflow", "running"))).toEqual({
      runs: 0,
      tokens: 0,
      cost: 0,
    });
  });

  it.each([
    [{ duration_ms: 1234 }, "1.2s", "1.23s"],
    [{ duration_ms: null }, "—", "—"],
    [{ duration_ms: 0 }, "—", "—"],
  ])("duration %j", (extra, table, panel) => {
    const row = run("a", "1", extra) as ActivityRow;
    expect(durationText(row, 1)).toBe(table);
    expect(durationText(row, 2)).toBe(panel);
  });

  it("cuts the trigger source to 20 characters in the table only", () => {
    const row = run("a", "1", {
      trigger_type: "webhook",
      trigger_source: "123456789012345678901234567890",
    }) as ActivityRow;
    expect(triggerText(row, false)).toBe("webhook (12345678901234567890)");
    expect(triggerText(row, true)).toBe("webhook (123456789012345678901234567890)");
    expect(triggerText({ ...row, trigger_source: null }, false)).toBe("webhook");
  });
});

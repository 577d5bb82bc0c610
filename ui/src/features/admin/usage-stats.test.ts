import { describe, expect, it } from "vitest";
import { tokenFigure, usageStats } from "./usage-stats";

const record = (timestamp: Date, tokens: number) => ({
  id: String(timestamp.getTime()),
  timestamp: timestamp.toISOString(),
  entityName: "Chat",
  action: "chat",
  model: "m",
  tokens,
  status: "success",
});

describe("usage statistics", () => {
  it("counts records by day within the week", () => {
    const now = new Date(2025, 2, 10, 15, 0, 0);
    const stats = usageStats(
      [
        record(new Date(2025, 2, 1, 12), 1000), // nine days ago: nowhere
        record(new Date(2025, 2, 3, 0, 0, 0), 200), // start of the seventh day before: week only
        record(new Date(2025, 2, 10, 9), 300), // today
      ],
      now,
    );
    expect(stats.daily.map((d) => d.date)).toEqual([
      "Mar 4",
      "Mar 5",
      "Mar 6",
      "Mar 7",
      "Mar 8",
      "Mar 9",
      "Mar 10",
    ]);
    expect(stats.weekTokens).toBe(500);
    expect(stats.todayRequests).toBe(1);
    expect(stats.daily.map((d) => d.tokens)).toEqual([0, 0, 0, 0, 0, 0, 300]);
    expect(stats.daily[6].cost).toBeCloseTo(0.0015);
  });

  it.each<[number, number, string]>([
    [1700, 0, "1.7K"],
    [1000, 0, "1000"],
    [0, 42, "42"],
  ])("shows %d tokens as %s", (tokens, fallback, text) => {
    expect(tokenFigure(tokens, fallback)).toBe(text);
  });
});

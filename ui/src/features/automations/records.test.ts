import { describe, expect, it } from "vitest";
import { clockFromCron } from "./records";

describe("automation clocks", () => {
  it.each([
    ["30 7 * * 1-5", ["07", "30", "AM"]],
    ["0 16 * * 5", ["04", "00", "PM"]],
    ["0 0 * * *", ["12", "00", "AM"]],
    ["15 12 * * *", ["12", "15", "PM"]],
    ["", ["10", "00", "AM"]],
    ["0 */2 * * *", ["*/2", "00", ""]],
  ])("clock of %j", (cron, [hour, minute, period]) => {
    expect(clockFromCron(cron)).toEqual({
      scheduleHour: hour,
      scheduleMinute: minute,
      schedulePeriod: period,
    });
  });
});

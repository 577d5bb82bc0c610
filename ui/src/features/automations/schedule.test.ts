import { describe, expect, it } from "vitest";
import {
  clockError,
  cronFromForm,
  customDays,
  customDaysText,
  nextRunText,
  scheduleDay,
  scheduleDayText,
} from "./schedule";

const clock = (scheduleHour: string, scheduleMinute: string, schedulePeriod: string) => ({
  scheduleHour,
  scheduleMinute,
  schedulePeriod,
});
// A Monday and a 31st.
const monday = { weekday: 1, monthDay: 31 };

describe("cron from the clock fields", () => {
  it.each([
    ["10:00 AM every day", clock("10", "00", "AM"), "every-day", null, "0 10 * * *"],
    ["midnight", clock("12", "00", "AM"), "every-day", null, "0 0 * * *"],
    ["noon", clock("12", "00", "PM"), "every-day", null, "0 12 * * *"],
    ["4:30 PM", clock("4", "30", "PM"), "every-day", null, "30 16 * * *"],
    ["non-numeric hour counts 0", clock("x", "05", "AM"), "every-day", null, "5 0 * * *"],
    ["weekdays", clock("7", "30", "AM"), "weekdays", null, "30 7 * * 1-5"],
    ["weekly on the saved weekday", clock("9", "00", "AM"), "weekly", null, "0 9 * * 1"],
    ["monthly on the saved day", clock("9", "00", "AM"), "monthly", null, "0 9 31 * *"],
    ["every day keeps custom days", clock("7", "30", "AM"), "every-day", "* * 1-5", "30 7 * * 1-5"],
    ["another frequency replaces them", clock("4", "00", "PM"), "weekly", "* * 5", "0 16 * * 1"],
  ])("%s", (_name, fields, frequency, kept, cron) => {
    expect(cronFromForm(fields, frequency, monday, kept)).toBe(cron);
  });
});

describe("clock field checks", () => {
  it.each([
    [clock("10", "00", "AM"), null],
    [clock("1", "0", "PM"), null],
    [clock("0", "00", "AM"), "Hour must be a number from 1 to 12."],
    [clock("13", "00", "AM"), "Hour must be a number from 1 to 12."],
    [clock("ten", "00", "AM"), "Hour must be a number from 1 to 12."],
    [clock("10", "60", "AM"), "Minute must be a number from 0 to 59."],
    [clock("10", "", "AM"), "Minute must be a number from 0 to 59."],
  ])("%j", (fields, message) => {
    expect(clockError(fields)).toBe(message);
  });
});

describe("day fields the editor cannot show", () => {
  it.each([
    ["0 10 * * *", null, null],
    ["30 7 * * 1-5", "* * 1-5", "1-5"],
    ["0 9 1 * *", "1 * *", "1 * *"],
  ])("%s", (cron, kept, text) => {
    expect(customDays(cron)).toBe(kept);
    if (kept) expect(customDaysText(kept)).toBe(text);
  });

  it("weekly and monthly days come from the saved cron, else from today", () => {
    const wednesday15 = new Date(2026, 3, 15);
    expect(scheduleDay("0 16 * * 5", wednesday15)).toEqual({ weekday: 5, monthDay: 15 });
    expect(scheduleDay("0 9 30 * *", wednesday15)).toEqual({ weekday: 3, monthDay: 30 });
    expect(scheduleDay(undefined, wednesday15)).toEqual({ weekday: 3, monthDay: 15 });
    expect(scheduleDayText("weekly", { weekday: 1, monthDay: 1 })).toBe("Every week on Monday");
    expect(scheduleDayText("monthly", { weekday: 1, monthDay: 31 })).toBe(
      "Every month on day 31 (or the month's last day)",
    );
    expect(scheduleDayText("every-day", monday)).toBeNull();
  });
});

describe("next run text", () => {
  // Friday 2026-04-17, 11:00 local time.
  const friday = new Date(2026, 3, 17, 11, 0);
  it.each([
    ["later today", "30 15 * * *", "every-day", "Fri, Apr 17, 3:30 PM"],
    ["passed today: tomorrow", "0 10 * * *", "every-day", "Sat, Apr 18, 10:00 AM"],
    ["the same minute counts as passed", "0 11 * * *", "every-day", "Sat, Apr 18, 11:00 AM"],
    ["weekdays over the weekend", "0 10 * * 1-5", "weekdays", "Mon, Apr 20, 10:00 AM"],
    ["no cron", "", "every-day", "Not scheduled"],
    ["no hour field", "30", "every-day", "Invalid schedule"],
  ])("%s", (_name, cron, frequency, text) => {
    expect(nextRunText(cron, frequency, friday)).toBe(text);
  });
});

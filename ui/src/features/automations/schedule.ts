// The editor's schedule: cron text from the clock fields and the frequency,
// the fields' checks, and the next-run text.

export type Frequency = "every-day" | "weekdays" | "weekly" | "monthly";

export const FREQUENCIES: { value: Frequency; label: string; navLabel: string }[] = [
  { value: "every-day", label: "Every day", navLabel: "Every day" },
  { value: "weekdays", label: "Weekdays", navLabel: "weekdays" },
  { value: "weekly", label: "Every week", navLabel: "weekly" },
  { value: "monthly", label: "Every month", navLabel: "monthly" },
];

export interface ClockFields {
  scheduleHour: string;
  scheduleMinute: string;
  schedulePeriod: string;
}

/** The day a weekly or monthly schedule falls on. */
export interface ScheduleDay {
  weekday: number; // 0 Sunday … 6 Saturday
  monthDay: number; // 1 … 31
}

const WEEKDAY_NAMES = [
  "Sunday",
  "Monday",
  "Tuesday",
  "Wednesday",
  "Thursday",
  "Friday",
  "Saturday",
];
const EVERY_DAY = "* * *";

function whole(text: string): number {
  const value = parseInt(text, 10);
  return Number.isNaN(value) ? 0 : value;
}

/** The message for clock fields out of range (hour 1–12, minute 0–59), or null. */
export function clockError({ scheduleHour, scheduleMinute }: ClockFields): string | null {
  const hour = scheduleHour.trim();
  const minute = scheduleMinute.trim();
  if (!/^\d{1,2}$/.test(hour) || whole(hour) < 1 || whole(hour) > 12)
    return "Hour must be a number from 1 to 12.";
  if (!/^\d{1,2}$/.test(minute) || whole(minute) > 59)
    return "Minute must be a number from 0 to 59.";
  return null;
}

/** The three day fields (day of month, month, day of week) of a cron text; "* * *" when it has none. */
export function dayFields(cron: string | undefined): string {
  const fields = (cron ?? "").trim().split(/\s+/);
  return fields.length === 5 ? fields.slice(2).join(" ") : EVERY_DAY;
}

/** Day fields the editor's frequencies do not build, kept as they are on save; null when there are none. */
export function customDays(cron: string | undefined): string | null {
  const days = dayFields(cron);
  return days === EVERY_DAY ? null : days;
}

/** How kept day fields read: the weekday field alone when only it is set. */
export function customDaysText(days: string): string {
  const [monthDay, month, weekday] = days.split(" ");
  return monthDay === "*" && month === "*" ? weekday : days;
}

/** The weekly and monthly day of a saved cron text, else of `today`. */
export function scheduleDay(cron: string | undefined, today: Date): ScheduleDay {
  const [monthDay, month, weekday] = dayFields(cron).split(" ");
  const day = { weekday: today.getDay(), monthDay: today.getDate() };
  if (/^\d+$/.test(weekday) && monthDay === "*") day.weekday = whole(weekday) % 7;
  if (/^\d+$/.test(monthDay) && month === "*" && weekday === "*") day.monthDay = whole(monthDay);
  return day;
}

/** What the editor says of a weekly or monthly schedule's day; null for the others. */
export function scheduleDayText(frequency: string, day: ScheduleDay): string | null {
  if (frequency === "weekly") return `Every week on ${WEEKDAY_NAMES[day.weekday]}`;
  if (frequency === "monthly")
    return day.monthDay >= 29
      ? `Every month on day ${day.monthDay} (or the month's last day)`
      : `Every month on day ${day.monthDay}`;
  return null;
}

function daysFor(frequency: string, day: ScheduleDay, kept: string | null): string {
  if (frequency === "weekdays") return "* * 1-5";
  if (frequency === "weekly") return `* * ${day.weekday}`;
  if (frequency === "monthly") return `${day.monthDay} * *`;
  return kept ?? EVERY_DAY;
}

/**
 * The cron text of the form: minute and 24-hour hour without leading zeros,
 * then the frequency's day fields ("every-day" keeps `kept` day fields).
 */
export function cronFromForm(
  clock: ClockFields,
  frequency: string,
  day: ScheduleDay,
  kept: string | null = null,
): string {
  const h = whole(clock.scheduleHour);
  const m = whole(clock.scheduleMinute);
  let hour = h;
  if (clock.schedulePeriod === "PM" && h < 12) hour = h + 12;
  else if (clock.schedulePeriod === "AM" && h === 12) hour = 0;
  return `${m} ${hour} ${daysFor(frequency, day, kept)}`;
}

const nextRunFormat = new Intl.DateTimeFormat("en-US", {
  weekday: "short",
  month: "short",
  day: "numeric",
  hour: "numeric",
  minute: "2-digit",
});

/** The next run of a saved schedule, as the status line shows it (local time). */
export function nextRunText(cron: string | undefined, frequency: string, now = new Date()): string {
  if (!cron) return "Not scheduled";
  const parts = cron.split(" ");
  if (parts.length < 2) return "Invalid schedule";
  const next = new Date(now);
  next.setHours(whole(parts[1]), whole(parts[0]), 0, 0);
  if (next.getTime() <= now.getTime()) next.setDate(next.getDate() + 1);
  if (frequency === "weekdays")
    while (next.getDay() === 0 || next.getDay() === 6) next.setDate(next.getDate() + 1);
  return nextRunFormat.format(next);
}

/** The navigation list's schedule line, e.g. "Every day at 10:00 AM". */
export function scheduleLine(
  frequency: string,
  { scheduleHour, scheduleMinute, schedulePeriod }: ClockFields,
): string {
  const label = FREQUENCIES.find((f) => f.value === frequency)?.navLabel ?? "Every day";
  return `${label} at ${scheduleHour}:${scheduleMinute} ${schedulePeriod}`;
}

/** The user's IANA time zone, in which the Gateway reads the schedule. */
export function localTimeZone(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
}

import { expect, test } from "vitest";
import { relativeTime } from "./relative-time";

const now = Date.parse("2025-03-10T12:00:00.000Z");
const ago = (ms: number) => new Date(now - ms).toISOString();
const s = 1000;
const m = 60 * s;
const h = 60 * m;
const d = 24 * h;

test.each([
  ["0 s", ago(0), "just now"],
  ["59.999 s", ago(60 * s - 1), "just now"],
  ["60 s", ago(60 * s), "1m ago"],
  ["59 min 59 s", ago(60 * m - s), "59m ago"],
  ["1 h", ago(h), "1h ago"],
  ["23 h 59 min", ago(24 * h - m), "23h ago"],
  ["24 h", ago(d), "1d ago"],
  ["6 d 23 h", ago(7 * d - h), "6d ago"],
  ["7 d shows the date", ago(7 * d), "Mar 3, 2025"],
  ["long ago", "2025-01-05T12:00:00.000Z", "Jan 5, 2025"],
  ["future", new Date(now + 3 * h).toISOString(), "just now"],
])("%s → %s", (_name, when, text) => {
  expect(relativeTime(when, now)).toBe(text);
});

import { describe, expect, it } from "vitest";
import { skillSlug } from "./records";

describe("skill slugs", () => {
  it.each([
    [
      "Deal Room Summary",
      1_700_000_000_000,
      "deal-room-summary-" + (1_700_000_000_000).toString(36).slice(-4),
    ],
    ["Hello, World!", 36 ** 5, "hello-world--0000"],
    ["  Ünïcode ", 0, "-n-code--0"],
    ["x".repeat(80), 0, "x".repeat(50) + "-0"],
  ])("slug of %j", (name, now, slug) => {
    expect(skillSlug(name, now)).toBe(slug);
  });
});

import { expect, test } from "vitest";
import { matchesShortcut } from "./shortcut";

const press = (key: string, mods: Partial<KeyboardEvent> = {}) =>
  new KeyboardEvent("keydown", { key, ...mods });

test.each<[string, KeyboardEvent, boolean]>([
  ["Ctrl+N", press("n", { ctrlKey: true }), true],
  ["Ctrl+N", press("N", { ctrlKey: true, shiftKey: true }), false],
  ["Ctrl+N", press("n", { metaKey: true }), true],
  ["Ctrl+N", press("n"), false],
  ["Ctrl+N", press("n", { ctrlKey: true, altKey: true }), false],
  ["Ctrl+Shift+K", press("K", { ctrlKey: true, shiftKey: true }), true],
  ["Ctrl+Shift+K", press("k", { ctrlKey: true }), false],
  ["Ctrl+=", press("=", { ctrlKey: true }), true],
  ["Ctrl++", press("+", { ctrlKey: true, shiftKey: true }), true],
  ["Ctrl+-", press("-", { ctrlKey: true }), true],
  ["Ctrl+L", press("l", { ctrlKey: true }), true],
  ["Alt+F4", press("F4", { altKey: true }), true],
  ["Escape", press("Escape"), true],
])("%s against a press", (text, e, expected) => {
  expect(matchesShortcut(text, e)).toBe(expected);
});

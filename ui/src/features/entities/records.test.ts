import { expect, test } from "vitest";
import { fieldsToSend, parseFields, schemaFromRows } from "./records";

test.each([
  ["a stored number edited to 7 goes as the number 7", { n: 3 }, { n: "7" }, { n: 7 }],
  ["a stored number edited to empty goes as empty text", { n: 3 }, { n: "" }, { n: "" }],
  ["a stored text holding 7 stays text", { t: "x" }, { t: "7" }, { t: "7" }],
  ["a stored null edited to 7 goes as text", { t: null }, { t: "7" }, { t: "7" }],
  ["keys not edited keep their stored value", { a: 1, b: "x" }, { b: "y" }, { a: 1, b: "y" }],
])("%s", (_name, stored, edited, sent) => {
  expect(fieldsToSend(stored, edited)).toEqual(sent);
});

test.each([
  ["null", null],
  ["not JSON", "{nope"],
  ["an array", "[1]"],
])("%s fields read as an empty object", (_name, text) => {
  expect(parseFields(text)).toEqual({});
});

test("the schema skips blank keys, and a later row with the same trimmed key wins", () => {
  const row = (key: string, label = "") => ({ key, label, type: "text", placeholder: "" });
  expect(schemaFromRows([row("  ")])).toEqual({});
  expect(schemaFromRows([row("industry", "Industry"), row(" industry ")])).toEqual({
    industry: { label: " industry ", type: "text", placeholder: "" },
  });
});

import { describe, expect, test } from "vitest";
import { formInput, inputFields } from "./input-form";

const SCHEMA = JSON.stringify({
  topic: { type: "string", required: true, placeholder: "What about?" },
  count: { type: "number" },
  urgent: { type: "boolean" },
});

describe("inputFields", () => {
  test("one field per member, in order, with type, required mark and placeholder", () => {
    expect(inputFields(SCHEMA)).toEqual([
      { key: "topic", type: "string", required: true, placeholder: "What about?" },
      { key: "count", type: "number", required: false, placeholder: "" },
      { key: "urgent", type: "boolean", required: false, placeholder: "" },
    ]);
  });

  test.each([["{}"], [""], ["not json"], ["[1,2]"], ["null"]])(
    "%j gives no fields, so the free text stays",
    (text) => {
      expect(inputFields(text)).toEqual([]);
    },
  );
});

describe("formInput", () => {
  const fields = inputFields(SCHEMA);
  test.each([
    [
      "typed values",
      { topic: "Q3", count: "3", urgent: true },
      { input: '{"topic":"Q3","count":3,"urgent":true}' },
    ],
    [
      "optional empty left out",
      { topic: "Q3", count: " " },
      { input: '{"topic":"Q3","urgent":false}' },
    ],
    ["required missing", { count: "3" }, { error: "topic is required" }],
    ["number unreadable", { topic: "Q3", count: "three" }, { error: "count must be a number" }],
  ])("%s", (_, values, expected) => {
    expect(formInput(fields, values)).toEqual(expected);
  });
});

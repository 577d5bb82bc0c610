import * as v from "valibot";
import { expect, test } from "vitest";
import { GatewayRecord } from "./records";

test.each<[string, unknown, boolean]>([
  ["an object", { id: "a", extra: [1] }, true],
  ["an empty object", {}, true],
  ["a list", [1, 2], false],
  ["an empty list", [], false],
  ["null", null, false],
  ["a text", "record", false],
])("a Gateway record is any JSON object: %s", (_name, value, accepted) => {
  const result = v.safeParse(GatewayRecord, value);
  expect(result.success).toBe(accepted);
  if (accepted) expect(result.output).toEqual(value);
});

import { expect, test } from "vitest";
import { resultLines } from "./install-result";
import { parsePackText, previewOf } from "./pack-text";

test.each([
  ["blank text", "  \n\t", { pack: null, error: "" }],
  ["an array", "[1, 2]", { pack: null, error: "pack must be a JSON object" }],
  ["null", "null", { pack: null, error: "pack must be a JSON object" }],
  ["a number", "42", { pack: null, error: "pack must be a JSON object" }],
  ["a text", '"pack"', { pack: null, error: "pack must be a JSON object" }],
  ["an object", '{"slug": "a"}', { pack: { slug: "a" }, error: "" }],
])("parsing %s", (_, text, expected) => {
  expect(parsePackText(text)).toEqual(expected);
});

test("text that is not JSON gives the parser's message", () => {
  const parsed = parsePackText('{"slug": ');
  expect(parsed.pack).toBeNull();
  let message = "";
  try {
    JSON.parse('{"slug": ');
  } catch (err) {
    message = (err as Error).message;
  }
  expect(parsed.error).toBe(message);
});

test("a pack without name, slug, version or arrays previews with its placeholders", () => {
  expect(previewOf({ profiles: "not a list" })).toEqual({
    name: "(missing name)",
    slug: "?",
    version: "?",
    entity: null,
    counts: { profiles: 0, skills: 0, workflows: 0, automations: 0 },
  });
});

test("the preview counts the arrays and names the entity by label, else slug", () => {
  const pack = {
    name: "Agency",
    slug: "agency",
    version: "1.0.0",
    entity: { slug: "client", labelSingular: "Client" },
    profiles: [{}, {}],
    skills: [{}],
    workflows: [],
    automations: [{}, {}, {}],
  };
  expect(previewOf(pack)).toEqual({
    name: "Agency",
    slug: "agency",
    version: "1.0.0",
    entity: "Client",
    counts: { profiles: 2, skills: 1, workflows: 0, automations: 3 },
  });
  expect(previewOf({ entity: { slug: "client" } }).entity).toBe("client");
});

test("the result lines say what was created and list the warnings", () => {
  const created = {
    entityType: false,
    institutional: false,
    profiles: 0,
    skills: 2,
    workflows: 0,
    automations: 1,
  };
  expect(resultLines({ packSlug: "a", created, warnings: ["one", "two"] })).toEqual([
    "Entity type: already present",
    "Institutional context: already customized (left alone)",
    "Profiles: 0",
    "Skills: 2",
    "Workflows: 0",
    "Automations: 1",
    "Warnings: one; two",
  ]);
  const fresh = resultLines({
    packSlug: "a",
    created: { ...created, entityType: true, institutional: true },
    warnings: [],
  });
  expect(fresh.slice(0, 2)).toEqual(["Entity type: created", "Institutional context: seeded"]);
  expect(fresh).toHaveLength(6);
});

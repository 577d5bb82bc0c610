import { describe, expect, test } from "vitest";
import { readWorkflow, workflowBody, type EditorFields } from "./records";

const fields = (changes: Partial<EditorFields> = {}): EditorFields => ({
  slug: " monthly-report ",
  name: " Monthly Report ",
  description: "",
  pattern: "sequential",
  config: "{}",
  inputSchema: "{}",
  steps: [],
  ...changes,
});

describe("workflowBody", () => {
  test.each([
    ["blank slug", { slug: "  " }, "slug and name required"],
    ["blank name", { name: "" }, "slug and name required"],
    ["config not JSON", { config: "{minScore: 4}" }, "config must be valid JSON"],
    ["schema not JSON", { inputSchema: "{" }, "input schema must be valid JSON"],
  ])("%s stops the save", (_, changes, error) => {
    expect(workflowBody(fields(changes))).toEqual({ error });
  });

  test("trims, drops steps without a skill and blank descriptions, and reads empty JSON as {}", () => {
    const checked = workflowBody(
      fields({
        description: "   ",
        config: "",
        inputSchema: '{"topic":{"type":"string"}}',
        steps: [
          { name: "Draft", skillId: "s1" },
          { name: "Unpicked", skillId: "" },
          { name: "Polish", skillId: "s2", inputTemplate: "", modelPreference: "m" },
        ],
      }),
    );
    expect(checked).toEqual({
      body: {
        slug: "monthly-report",
        name: "Monthly Report",
        pattern: "sequential",
        config: {},
        inputSchema: { topic: { type: "string" } },
        steps: [
          { name: "Draft", skillId: "s1" },
          { name: "Polish", skillId: "s2", inputTemplate: "", modelPreference: "m" },
        ],
      },
    });
  });

  test("a workflow whose steps all lack a skill saves with no steps", () => {
    const checked = workflowBody(fields({ steps: [{ name: "Step 1", skillId: "" }] }));
    expect("body" in checked && checked.body.steps).toEqual([]);
  });
});

describe("readWorkflow", () => {
  test("reads delivered steps and keeps a missing step list absent", () => {
    const full = readWorkflow({
      id: "w1",
      slug: "s",
      name: "N",
      pattern: "qa_loop",
      status: "active",
      config: '{"minScore":4}',
      input_schema: { topic: { type: "string" } },
      steps: [
        { id: "x", name: "A", skill_id: "k", input_template: "{{input}}", model_preference: null },
      ],
    });
    expect(full.steps).toEqual([{ name: "A", skillId: "k", inputTemplate: "{{input}}" }]);
    expect(full.config).toBe('{"minScore":4}');
    expect(full.inputSchema).toBe('{"topic":{"type":"string"}}');
    expect(readWorkflow({ id: "w2" }).steps).toBeUndefined();
  });
});

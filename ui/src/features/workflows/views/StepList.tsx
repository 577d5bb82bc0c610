import { Button, Input, Select } from "../../../components";
import type { WorkflowStep } from "../records";
import { TextArea } from "./TextArea";

export interface SkillOption {
  value: string;
  label: string;
}

/** The editor's ordered steps: add, rename, move, remove, pick a skill, write the template. */
export function StepList({
  steps,
  skills,
  onChange,
}: {
  steps: WorkflowStep[];
  skills: SkillOption[];
  onChange(steps: WorkflowStep[]): void;
}) {
  const edit = (index: number, changes: Partial<WorkflowStep>) =>
    onChange(steps.map((s, i) => (i === index ? { ...s, ...changes } : s)));
  const swap = (a: number, b: number) => {
    const next = [...steps];
    [next[a], next[b]] = [next[b], next[a]];
    onChange(next);
  };
  const add = () => onChange([...steps, { name: `Step ${steps.length + 1}`, skillId: "" }]);

  return (
    <section className="zl-wf-steps">
      <div className="zl-wf-steps-head">
        <h3>Steps</h3>
        <Button size="sm" variant="outline" onClick={add}>
          + Step
        </Button>
      </div>
      {steps.length === 0 ? (
        <p className="zl-page-line">
          Add at least one step. Each references a skill; later steps can read{" "}
          <code>{"{{prev.output}}"}</code> via the input template.
        </p>
      ) : (
        <ol className="zl-wf-step-list">
          {steps.map((step, index) => (
            <li key={index} className="zl-wf-step" aria-label={`Step ${index + 1}`}>
              <div className="zl-wf-step-row">
                <span className="zl-wf-step-number">{index + 1}</span>
                <Input
                  aria-label="Step name"
                  placeholder="Step name"
                  value={step.name}
                  onChange={(e) => edit(index, { name: e.target.value })}
                />
                <Button
                  size="sm"
                  variant="ghost"
                  title="Move up"
                  disabled={index === 0}
                  onClick={() => swap(index, index - 1)}
                >
                  ↑
                </Button>
                <Button
                  size="sm"
                  variant="ghost"
                  title="Move down"
                  disabled={index === steps.length - 1}
                  onClick={() => swap(index, index + 1)}
                >
                  ↓
                </Button>
                <Button
                  size="sm"
                  variant="ghost"
                  onClick={() => onChange(steps.filter((_, i) => i !== index))}
                >
                  Remove
                </Button>
              </div>
              <Select
                aria-label="Skill"
                options={[{ value: "", label: "— select skill —" }, ...skills]}
                value={step.skillId}
                onChange={(e) => edit(index, { skillId: e.target.value })}
              />
              <TextArea
                rows={2}
                mono
                value={step.inputTemplate ?? ""}
                placeholder={index === 0 ? "{{input}}" : "Use: {{prev.output}}"}
                onChange={(inputTemplate) => edit(index, { inputTemplate })}
              />
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}

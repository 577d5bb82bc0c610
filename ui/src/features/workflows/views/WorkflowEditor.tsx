import { useEffect, useState } from "react";
import { Button, Input, Select } from "../../../components";
import { skills } from "../../skills";
import { workflows } from "../api";
import { PATTERNS, readWorkflow, workflowBody, type EditorFields, type Workflow } from "../records";
import { errorText } from "./format";
import { RunNow } from "./RunNow";
import { StepList, type SkillOption } from "./StepList";
import { TextArea } from "./TextArea";

function initialFields(workflow?: Workflow): EditorFields {
  return {
    slug: workflow?.slug ?? "",
    name: workflow?.name ?? "",
    description: workflow?.description ?? "",
    pattern: workflow?.pattern ?? "sequential",
    config: workflow?.config ?? "{}",
    inputSchema: workflow?.inputSchema ?? "{}",
    steps: workflow?.steps ?? [],
  };
}

/** Edits a workflow (or a new one when none is given) and saves it to the Gateway. */
export function WorkflowEditor({
  workflow,
  onSaved,
}: {
  workflow?: Workflow;
  onSaved(workflow: Workflow): void;
}) {
  const [fields, setFields] = useState(() => initialFields(workflow));
  const [skillOptions, setSkillOptions] = useState<SkillOption[]>([]);
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState("");
  const change = (changes: Partial<EditorFields>) => setFields((f) => ({ ...f, ...changes }));

  useEffect(() => {
    let current = true;
    skills.list().then(
      (list) =>
        current &&
        setSkillOptions(list.map((s) => ({ value: String(s.id), label: String(s.name ?? s.id) }))),
      () => current && setSkillOptions([]),
    );
    return () => {
      current = false;
    };
  }, []);

  const save = async () => {
    setMessage("");
    const checked = workflowBody(fields);
    if ("error" in checked) {
      setMessage(checked.error);
      return;
    }
    setSaving(true);
    try {
      let id = workflow?.id;
      if (id) await workflows.update(id, checked.body);
      else id = String((await workflows.create(checked.body)).id);
      onSaved(readWorkflow(await workflows.get(id)));
    } catch (failure) {
      setMessage(errorText(failure));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="zl-wf-editor">
      <Input
        label="Slug"
        className="zl-wf-mono"
        placeholder="monthly-client-report"
        value={fields.slug}
        readOnly={Boolean(workflow)}
        onChange={(e) => change({ slug: e.target.value })}
      />
      <Input
        label="Name"
        placeholder="Monthly Client Report"
        value={fields.name}
        onChange={(e) => change({ name: e.target.value })}
      />
      <TextArea
        label="Description"
        rows={2}
        value={fields.description}
        onChange={(description) => change({ description })}
      />
      <Select
        label="Pattern"
        options={PATTERNS}
        value={fields.pattern}
        onChange={(e) => change({ pattern: e.target.value })}
      />
      <Input
        label="Config (JSON)"
        className="zl-wf-mono"
        value={fields.config}
        onChange={(e) => change({ config: e.target.value })}
      />
      <TextArea
        label="Input schema (JSON)"
        rows={4}
        mono
        value={fields.inputSchema}
        onChange={(inputSchema) => change({ inputSchema })}
        hint="Describe the shape of inputs this workflow accepts (keys, types, required flags). The run dialog uses this to render a proper form."
      />
      <StepList
        steps={fields.steps}
        skills={skillOptions}
        onChange={(steps) => change({ steps })}
      />
      <div className="zl-wf-actions">
        <Button onClick={() => void save()} loading={saving} disabled={saving}>
          {saving ? "Saving…" : "Save workflow"}
        </Button>
        {message && <span className="zl-wf-error">{message}</span>}
      </div>
      {workflow && (
        <>
          <hr className="zl-wf-divider" />
          <RunNow workflow={workflow} />
        </>
      )}
    </div>
  );
}

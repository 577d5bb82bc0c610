import { useState } from "react";
import { Button, Input, Toggle } from "../../../components";
import { workflows } from "../api";
import { formInput, inputFields, type FieldValues, type InputField } from "../input-form";
import type { Workflow } from "../records";
import { errorText } from "./format";
import { TextArea } from "./TextArea";

type Result = { output: string } | { error: string } | null;

/** Runs the saved workflow once: a form from its input schema, or free text without one. */
export function RunNow({ workflow }: { workflow: Workflow }) {
  const fields = inputFields(workflow.inputSchema);
  const [text, setText] = useState("");
  const [values, setValues] = useState<FieldValues>({});
  const [running, setRunning] = useState(false);
  const [result, setResult] = useState<Result>(null);

  const run = async () => {
    setResult(null);
    let input = text;
    if (fields.length > 0) {
      const built = formInput(fields, values);
      if ("error" in built) {
        setResult(built);
        return;
      }
      input = built.input;
    }
    setRunning(true);
    try {
      const reply = await workflows.run(workflow.id, { input });
      setResult(
        reply.status === "success"
          ? { output: String(reply.finalOutput ?? "") }
          : { error: typeof reply.error === "string" && reply.error ? reply.error : "Run failed" },
      );
    } catch (failure) {
      setResult({ error: errorText(failure) });
    } finally {
      setRunning(false);
    }
  };

  return (
    <section className="zl-wf-run">
      <h3>Run now</h3>
      {fields.length > 0 ? (
        <div className="zl-wf-form">
          {fields.map((field) => (
            <FormField
              key={field.key}
              field={field}
              value={values[field.key]}
              onChange={(value) => setValues((v) => ({ ...v, [field.key]: value }))}
            />
          ))}
        </div>
      ) : (
        <TextArea
          rows={3}
          value={text}
          placeholder="Optional input passed to the first step as {{input}}"
          onChange={setText}
        />
      )}
      <Button onClick={() => void run()} loading={running} disabled={running}>
        {running ? "Running…" : "Run"}
      </Button>
      {result && "output" in result && (
        <div className="zl-wf-output">
          <h4>Final output</h4>
          <pre>{result.output}</pre>
        </div>
      )}
      {result && "error" in result && <div className="zl-wf-danger">{result.error}</div>}
    </section>
  );
}

function FormField({
  field,
  value,
  onChange,
}: {
  field: InputField;
  value: string | boolean | undefined;
  onChange(value: string | boolean): void;
}) {
  const label = field.required ? `${field.key} *` : field.key;
  if (field.type === "boolean")
    return <Toggle checked={value === true} onChange={onChange} label={label} />;
  return (
    <Input
      label={label}
      type={field.type === "number" ? "number" : "text"}
      placeholder={field.placeholder}
      required={field.required}
      value={typeof value === "string" ? value : ""}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

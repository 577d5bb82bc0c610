import { useState, type FormEvent } from "react";
import { Button, Input, Select, useAction } from "../../../components";
import { memory } from "../api";
import { SCOPES } from "../records";
import { ImportanceSlider } from "./ImportanceSlider";

interface Props {
  onCancel(): void;
  onCreated(): void;
}

export function CreateEntryForm({ onCancel, onCreated }: Props) {
  const [scope, setScope] = useState("team");
  const [scopeRef, setScopeRef] = useState("");
  const [title, setTitle] = useState("");
  const [summary, setSummary] = useState("");
  const [importance, setImportance] = useState(3);
  const { busy, error, run } = useAction();
  const blocked = busy || title.trim() === "" || summary.trim() === "";

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (blocked) return;
    void run(async () => {
      await memory.create({
        scope,
        scopeRef: scopeRef.trim() || undefined,
        title: title.trim(),
        summary,
        importance,
        source: "manual",
      });
      onCreated();
    });
  };

  return (
    <form className="zl-memory-create" onSubmit={submit} aria-label="New memory entry">
      <div className="zl-memory-create-row">
        <Select
          aria-label="Scope of the new entry"
          options={[...SCOPES]}
          value={scope}
          onChange={(e) => setScope(e.target.value)}
        />
        <Input
          aria-label="Scope reference"
          placeholder="scope_ref (entity id, project id, …)"
          value={scopeRef}
          onChange={(e) => setScopeRef(e.target.value)}
        />
        <ImportanceSlider label="i" value={importance} onChange={setImportance} />
      </div>
      <Input
        aria-label="Title"
        placeholder="Title"
        value={title}
        onChange={(e) => setTitle(e.target.value)}
      />
      <textarea
        aria-label="Summary"
        className="zl-input zl-memory-textarea"
        rows={4}
        placeholder="Summary (Markdown)"
        value={summary}
        onChange={(e) => setSummary(e.target.value)}
      />
      <div className="zl-memory-buttons">
        <Button type="submit" size="sm" disabled={blocked}>
          {busy ? "Creating…" : "Create"}
        </Button>
        <Button type="button" size="sm" variant="ghost" onClick={onCancel}>
          Cancel
        </Button>
        {error && <span className="zl-memory-error">{error}</span>}
      </div>
    </form>
  );
}

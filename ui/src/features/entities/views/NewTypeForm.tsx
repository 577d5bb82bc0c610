import { useState, type FormEvent } from "react";
import { Button, Input, Select, useAction } from "../../../components";
import { entities as entitiesApi } from "../api";
import { schemaFromRows, type FieldRow } from "../records";

const FIELD_TYPES = ["text", "number", "date", "textarea"].map((t) => ({ value: t, label: t }));
const emptyRow = (): FieldRow => ({ key: "", label: "", type: "text", placeholder: "" });

interface Props {
  onCancel(): void;
  onCreated(): void;
}

export function NewTypeForm({ onCancel, onCreated }: Props) {
  const [slug, setSlug] = useState("");
  const [singular, setSingular] = useState("");
  const [plural, setPlural] = useState("");
  const [icon, setIcon] = useState("briefcase");
  const [rows, setRows] = useState<FieldRow[]>([emptyRow()]);
  const { busy, error, setError, run } = useAction();

  const change = (index: number, patch: Partial<FieldRow>) =>
    setRows((all) => all.map((row, i) => (i === index ? { ...row, ...patch } : row)));

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (slug.trim() === "" || singular.trim() === "" || plural.trim() === "") {
      setError("Slug, label singular, and label plural are required.");
      return;
    }
    void run(async () => {
      await entitiesApi.createType({
        slug: slug.trim(),
        labelSingular: singular.trim(),
        labelPlural: plural.trim(),
        icon: icon.trim() || undefined,
        schema: schemaFromRows(rows),
      });
      onCreated();
    });
  };

  return (
    <form className="zl-entity-form" onSubmit={submit} aria-label="New entity type">
      <div className="zl-entity-caption">New entity type</div>
      <div className="zl-entity-form-row">
        <Input
          aria-label="Type slug"
          className="zl-mono"
          placeholder="slug (e.g. client)"
          value={slug}
          onChange={(e) => setSlug(e.target.value)}
        />
        <Input
          aria-label="Singular label"
          placeholder="Client"
          value={singular}
          onChange={(e) => setSingular(e.target.value)}
        />
        <Input
          aria-label="Plural label"
          placeholder="Clients"
          value={plural}
          onChange={(e) => setPlural(e.target.value)}
        />
        <Input
          aria-label="Icon"
          placeholder="icon (briefcase…)"
          value={icon}
          onChange={(e) => setIcon(e.target.value)}
        />
      </div>
      <div className="zl-entity-caption">
        Fields{" "}
        <button
          type="button"
          className="zl-entity-link"
          onClick={() => setRows((all) => [...all, emptyRow()])}
        >
          + Add field
        </button>
      </div>
      {rows.map((row, index) => (
        <div key={index} className="zl-entity-form-row" aria-label={`Field ${index + 1}`}>
          <Input
            aria-label="Field key"
            className="zl-mono"
            placeholder="key"
            value={row.key}
            onChange={(e) => change(index, { key: e.target.value })}
          />
          <Input
            aria-label="Field label"
            placeholder="Label"
            value={row.label}
            onChange={(e) => change(index, { label: e.target.value })}
          />
          <Select
            aria-label="Field type"
            options={FIELD_TYPES}
            value={row.type}
            onChange={(e) => change(index, { type: e.target.value })}
          />
          <Input
            aria-label="Field placeholder"
            placeholder="Placeholder"
            value={row.placeholder}
            onChange={(e) => change(index, { placeholder: e.target.value })}
          />
          <button
            type="button"
            className="zl-entity-link"
            aria-label="Remove field"
            onClick={() => setRows((all) => all.filter((_, i) => i !== index))}
          >
            ×
          </button>
        </div>
      ))}
      <div className="zl-entity-form-row">
        <Button type="submit" disabled={busy}>
          {busy ? "Creating…" : "Create type"}
        </Button>
        <Button type="button" variant="ghost" onClick={onCancel}>
          Cancel
        </Button>
        {error && <span className="zl-entity-error">{error}</span>}
      </div>
    </form>
  );
}

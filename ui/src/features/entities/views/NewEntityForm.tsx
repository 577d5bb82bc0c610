import { useState, type FormEvent } from "react";
import { Button, Input, Select, useAction } from "../../../components";
import { entities as entitiesApi, type EntityType } from "../api";

interface Props {
  types: EntityType[];
  onCancel(): void;
  onCreated(): void;
}

export function NewEntityForm({ types, onCancel, onCreated }: Props) {
  const [type, setType] = useState(types[0]?.slug ?? "");
  const [name, setName] = useState("");
  const { busy, error, run } = useAction();

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (busy || name.trim() === "" || type === "") return;
    void run(async () => {
      await entitiesApi.create({ entityType: type, name: name.trim(), fields: {} });
      onCreated();
    });
  };

  return (
    <form className="zl-entity-form zl-entity-form-row" onSubmit={submit} aria-label="New entity">
      <Select
        aria-label="Entity type"
        options={types.map((t) => ({ value: t.slug, label: t.label_singular }))}
        value={type}
        onChange={(e) => setType(e.target.value)}
      />
      <Input
        aria-label="Entity name"
        autoFocus
        placeholder="Entity name"
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <Button type="submit" disabled={busy || name.trim() === ""}>
        {busy ? "Creating…" : "Create"}
      </Button>
      <Button type="button" variant="ghost" onClick={onCancel}>
        Cancel
      </Button>
      {error && <span className="zl-entity-error">{error}</span>}
    </form>
  );
}

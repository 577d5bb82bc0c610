import { useState, type FormEvent } from "react";
import { Button, Input, Select } from "../../../components";
import { errorText } from "../../../platform/error-text";
import { entities as entitiesApi, type EntityType } from "../api";

interface Props {
  types: EntityType[];
  onCancel(): void;
  onCreated(): void;
}

export function NewEntityForm({ types, onCancel, onCreated }: Props) {
  const [type, setType] = useState(types[0]?.slug ?? "");
  const [name, setName] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (busy || name.trim() === "" || type === "") return;
    setBusy(true);
    setError("");
    try {
      await entitiesApi.create({ entityType: type, name: name.trim(), fields: {} });
      onCreated();
    } catch (err) {
      setError(errorText(err));
    } finally {
      setBusy(false);
    }
  };

  return (
    <form
      className="zl-entity-form zl-entity-form-row"
      onSubmit={(e) => void submit(e)}
      aria-label="New entity"
    >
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

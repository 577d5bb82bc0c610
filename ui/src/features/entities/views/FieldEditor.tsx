import { useState } from "react";
import { Button, Input, useFlash } from "../../../components";
import { entities as entitiesApi, type Entity } from "../api";
import { fieldsToSend, fieldText, parseFields } from "../records";

/** The entity's name and the fields it already has (the type's schema is not consulted). */
export function FieldEditor({ entity, onSaved }: { entity: Entity; onSaved(e: Entity): void }) {
  const stored = parseFields(entity.fields);
  const [name, setName] = useState(entity.name);
  const [texts, setTexts] = useState<Record<string, string>>(() =>
    Object.fromEntries(Object.entries(stored).map(([k, v]) => [k, fieldText(v)])),
  );
  const [saving, setSaving] = useState(false);
  const [saved, flashSaved] = useFlash(1500);

  const save = async () => {
    setSaving(true);
    try {
      await entitiesApi.update(entity.id, {
        name: name.trim() || entity.name,
        fields: fieldsToSend(parseFields(entity.fields), texts),
      });
      onSaved(await entitiesApi.get(entity.id));
      flashSaved();
    } catch {
      // The inputs keep their values.
    } finally {
      setSaving(false);
    }
  };

  const keys = Object.keys(texts);
  return (
    <div className="zl-entity-fields">
      <Input label="Name" value={name} onChange={(e) => setName(e.target.value)} />
      {keys.length > 0 && (
        <>
          <div className="zl-entity-caption">Fields</div>
          <div className="zl-entity-grid">
            {keys.map((key) => (
              <Input
                key={key}
                label={key}
                value={texts[key]}
                onChange={(e) => setTexts((all) => ({ ...all, [key]: e.target.value }))}
              />
            ))}
          </div>
        </>
      )}
      <div className="zl-entity-form-row">
        <Button onClick={() => void save()} disabled={saving}>
          {saving ? "Saving…" : "Save"}
        </Button>
        {saved && <span className="zl-entity-saved">Saved</span>}
      </div>
    </div>
  );
}

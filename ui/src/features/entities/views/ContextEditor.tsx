import { useEffect, useState } from "react";
import { Button, localDateTime, useFlash } from "../../../components";
import { context as contextApi } from "../api";

const AREAS = [
  {
    key: "overview",
    label: "Overview",
    rows: 6,
    hint: "Background, goals, history. Who is this entity and what are we trying to do for them?",
  },
  {
    key: "preferences",
    label: "Preferences",
    rows: 4,
    hint: "Communication style, constraints, topics they care about, topics to avoid.",
  },
  {
    key: "history",
    label: "History",
    rows: 6,
    hint: "Notable events, decisions, past escalations. Compressed summaries are fine.",
  },
] as const;

type Texts = Record<(typeof AREAS)[number]["key"], string>;
const EMPTY: Texts = { overview: "", preferences: "", history: "" };

const text = (v: unknown) => (typeof v === "string" ? v : "");

/** The entity's context layer: three Markdown texts loaded into every prompt. */
export function ContextEditor({ entityId }: { entityId: string }) {
  const [texts, setTexts] = useState<Texts>(EMPTY);
  const [updatedAt, setUpdatedAt] = useState("");
  const [loading, setLoading] = useState(true);
  const [saving, setSaving] = useState(false);
  const [saved, flashSaved] = useFlash(1500);

  useEffect(() => {
    let live = true;
    setLoading(true);
    contextApi
      .entity(entityId)
      .then(
        (layer) => {
          if (!live) return;
          setTexts({
            overview: text(layer?.overview),
            preferences: text(layer?.preferences),
            history: text(layer?.history),
          });
          setUpdatedAt(text(layer?.updated_at));
        },
        () => live && setTexts(EMPTY),
      )
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [entityId]);

  const save = async () => {
    setSaving(true);
    try {
      await contextApi.putEntity(entityId, texts);
      flashSaved();
    } catch {
      // The texts stay as typed.
    } finally {
      setSaving(false);
    }
  };

  if (loading) return <p className="zl-muted">Loading…</p>;
  return (
    <div className="zl-entity-context">
      <p className="zl-muted zl-small">
        Entity context loads into every agent session when this entity is the active context. Use
        Markdown. Keep it focused — this goes into every prompt, so signal beats volume.
      </p>
      {AREAS.map((area) => (
        <label key={area.key} className="zl-entity-area">
          <span className="zl-label">{area.label}</span>
          <span className="zl-field-hint">{area.hint}</span>
          <textarea
            className="zl-input zl-mono"
            rows={area.rows}
            value={texts[area.key]}
            onChange={(e) => setTexts((all) => ({ ...all, [area.key]: e.target.value }))}
          />
        </label>
      ))}
      <div className="zl-entity-form-row">
        <Button onClick={() => void save()} disabled={saving}>
          {saving ? "Saving…" : "Save context"}
        </Button>
        {saved && <span className="zl-entity-saved">Saved</span>}
        {updatedAt && (
          <span className="zl-entity-updated zl-muted zl-small">
            Last updated {localDateTime(updatedAt)}
          </span>
        )}
      </div>
    </div>
  );
}

import { useCallback } from "react";
import { Button, localDateTime } from "../../../components";
import { context as contextApi } from "../api";
import { ContextAreas } from "./ContextAreas";
import { useContextLayer } from "./use-context-layer";
import "./entities.css";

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

/** The entity's context layer: three Markdown texts loaded into every prompt. */
export function ContextEditor({ entityId }: { entityId: string }) {
  const load = useCallback(() => contextApi.entity(entityId), [entityId]);
  const layer = useContextLayer(AREAS, load, (texts) => contextApi.putEntity(entityId, texts));

  if (layer.loading) return <p className="zl-muted">Loading…</p>;
  return (
    <div className="zl-entity-context">
      <p className="zl-muted zl-small">
        Entity context loads into every agent session when this entity is the active context. Use
        Markdown. Keep it focused — this goes into every prompt, so signal beats volume.
      </p>
      <ContextAreas
        areas={AREAS}
        texts={layer.texts}
        onChange={layer.setText}
        className="zl-entity-area"
      />
      <div className="zl-entity-form-row">
        <Button onClick={() => void layer.save()} disabled={layer.saving}>
          {layer.saving ? "Saving…" : "Save context"}
        </Button>
        {layer.saved && <span className="zl-entity-saved">Saved</span>}
        {layer.updatedAt && (
          <span className="zl-entity-updated zl-muted zl-small">
            Last updated {localDateTime(layer.updatedAt)}
          </span>
        )}
      </div>
    </div>
  );
}

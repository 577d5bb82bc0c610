import { Brain } from "lucide-react";
import { useEffect, useState } from "react";
import { EmptyState, localDateTime } from "../../../components";
import { memory, type MemoryEntry } from "../api";
import { textList } from "../../../platform/gateway/fields";
import "./memory.css";

/** One entity's curated memory, read-only. Key it by the entity id. */
export function EntityMemoryList({ entityId }: { entityId: string }) {
  const [entries, setEntries] = useState<MemoryEntry[]>([]);
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    // Keyed by entity id where it is used, so each id starts with a fresh state.
    let live = true;
    memory
      .list({ scope: "entity", scopeRef: entityId, limit: 50 })
      .then(
        (list) => live && setEntries(list),
        () => live && setEntries([]),
      )
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [entityId]);

  if (loading) return <p className="zl-muted">Loading…</p>;
  if (entries.length === 0)
    return (
      <EmptyState
        icon={<Brain size={28} />}
        title="No memory entries"
        description="Curated memory for this entity appears here. Skills can append events; the daily compactor folds them into summaries."
      />
    );
  return (
    <ul className="zl-memory-entity-list">
      {entries.map((entry) => (
        <li key={entry.id}>
          <div className="zl-memory-entity-head">
            <strong>{entry.title}</strong>
            <span className="zl-muted zl-small">
              {localDateTime(entry.updated_at)} · importance {entry.importance}
            </span>
          </div>
          <p className="zl-memory-entity-summary">{entry.summary}</p>
          <span className="zl-memory-chips">
            {textList(entry.tags).map((t) => (
              <span key={t} className="zl-memory-chip">
                {t}
              </span>
            ))}
          </span>
        </li>
      ))}
    </ul>
  );
}

import { Brain } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import {
  Badge,
  Button,
  EmptyState,
  Input,
  PageHeader,
  Select,
  localDate,
} from "../../../components";
import { memory, type MemoryEntry, type MemoryEvent } from "../api";
import { textList } from "../../../platform/gateway/fields";
import { SCOPES } from "../records";
import { CreateEntryForm } from "./CreateEntryForm";
import { EntryEditor } from "./EntryEditor";
import { EventTable } from "./EventTable";
import "./memory.css";

type Mode = "entries" | "events";

const DEBOUNCE_MS = 250;
const LIMIT = 200;

export const SCOPE_FILTER_OPTIONS = [{ value: "all", label: "All scopes" }, ...SCOPES];

/** The content of a "memory" tab: curated entries and raw events, filtered. */
export function MemoryView() {
  const [mode, setMode] = useState<Mode>("entries");
  const [entries, setEntries] = useState<MemoryEntry[]>([]);
  const [events, setEvents] = useState<MemoryEvent[]>([]);
  const [loading, setLoading] = useState(true);
  const [scope, setScope] = useState("all");
  const [search, setSearch] = useState("");
  const [tag, setTag] = useState("");
  const [selected, setSelected] = useState<MemoryEntry | null>(null);
  const [creating, setCreating] = useState(false);

  const filters = useRef({ mode, scope, search, tag });
  filters.current = { mode, scope, search, tag };

  const load = useCallback(async () => {
    const f = filters.current;
    const scopeFilter = f.scope === "all" ? undefined : f.scope;
    setLoading(true);
    try {
      if (f.mode === "entries")
        setEntries(
          await memory.list({
            scope: scopeFilter,
            search: f.search.trim() || undefined,
            tag: f.tag.trim() || undefined,
            limit: LIMIT,
          }),
        );
      else setEvents(await memory.events({ scope: scopeFilter, limit: LIMIT }));
    } catch {
      // The previous list stays on screen.
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    const timer = setTimeout(() => void load(), DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [mode, scope, search, tag, load]);

  return (
    <div className="zl-page zl-page-fixed zl-memory-view">
      <PageHeader
        title="Memory"
        line="Persistent knowledge the tenant has accumulated. Searchable, scoped, compressed daily by the compactor."
      >
        <div className="zl-memory-actions">
          <div className="zl-memory-switch" role="group" aria-label="Memory layer">
            <button
              type="button"
              aria-pressed={mode === "entries"}
              onClick={() => setMode("entries")}
            >
              Curated entries
            </button>
            <button
              type="button"
              aria-pressed={mode === "events"}
              onClick={() => setMode("events")}
            >
              Raw events
            </button>
          </div>
          {mode === "entries" && <Button onClick={() => setCreating(true)}>+ New Entry</Button>}
        </div>
      </PageHeader>
      <div className="zl-memory-filters">
        {mode === "entries" ? (
          <>
            <Input
              aria-label="Search"
              placeholder="Search title + summary…"
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
            <Input
              aria-label="Tag"
              className="zl-memory-tag-input"
              placeholder="tag"
              value={tag}
              onChange={(e) => setTag(e.target.value)}
            />
          </>
        ) : (
          <p className="zl-muted zl-small">
            Raw events stream — compressed daily by the memory compactor into curated entries.
          </p>
        )}
        <Select
          aria-label="Scope"
          options={SCOPE_FILTER_OPTIONS}
          value={scope}
          onChange={(e) => setScope(e.target.value)}
        />
      </div>
      {creating && (
        <CreateEntryForm
          onCancel={() => setCreating(false)}
          onCreated={() => {
            setCreating(false);
            void load();
          }}
        />
      )}
      {mode === "entries" ? (
        <div className="zl-memory-split">
          <EntryList
            entries={entries}
            loading={loading}
            selectedId={selected?.id ?? null}
            onSelect={setSelected}
          />
          <section className="zl-memory-detail">
            {selected ? (
              <EntryEditor
                key={selected.id}
                entry={selected}
                onSaved={(entry) => {
                  setSelected(entry);
                  void load();
                }}
                onDeleted={() => {
                  setSelected(null);
                  void load();
                }}
              />
            ) : (
              <p className="zl-muted">Select an entry to view.</p>
            )}
          </section>
        </div>
      ) : (
        <EventTable events={events} loading={loading} />
      )}
    </div>
  );
}

interface EntryListProps {
  entries: MemoryEntry[];
  loading: boolean;
  selectedId: string | null;
  onSelect(entry: MemoryEntry): void;
}

function EntryList({ entries, loading, selectedId, onSelect }: EntryListProps) {
  if (loading) return <p className="zl-memory-list zl-muted">Loading…</p>;
  if (entries.length === 0)
    return (
      <div className="zl-memory-list">
        <EmptyState
          icon={<Brain size={28} />}
          title="No entries"
          description="Try a different scope or clear the filters."
        />
      </div>
    );
  return (
    <ul className="zl-memory-list" aria-label="Memory entries">
      {entries.map((entry) => (
        <li key={entry.id}>
          <button
            type="button"
            className="zl-memory-row"
            aria-current={entry.id === selectedId}
            onClick={() => onSelect(entry)}
          >
            <span className="zl-memory-row-meta">
              <Badge>{entry.scope}</Badge>
              <span>i{entry.importance}</span>
              <span className="zl-memory-row-date">{localDate(entry.updated_at)}</span>
            </span>
            <span className="zl-memory-row-title">{entry.title}</span>
            <span className="zl-memory-chips">
              {textList(entry.tags)
                .slice(0, 4)
                .map((t) => (
                  <span key={t} className="zl-memory-chip">
                    {t}
                  </span>
                ))}
            </span>
          </button>
        </li>
      ))}
    </ul>
  );
}

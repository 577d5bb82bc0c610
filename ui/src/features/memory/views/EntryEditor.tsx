import { useState } from "react";
import { Badge, Button, Input, localDateTime, useAction, useFlash } from "../../../components";
import { memory, type MemoryEntry } from "../api";
import { textList, splitList } from "../../../platform/gateway/fields";
import { ImportanceSlider } from "./ImportanceSlider";

const SAVED_MS = 1500;

interface Props {
  entry: MemoryEntry;
  onSaved(entry: MemoryEntry): void;
  onDeleted(): void;
}

/** Made anew for each selected entry (keyed by its id), so it starts from that entry. */
export function EntryEditor({ entry, onSaved, onDeleted }: Props) {
  const [title, setTitle] = useState(entry.title);
  const [summary, setSummary] = useState(entry.summary);
  const [importance, setImportance] = useState(entry.importance);
  const [tags, setTags] = useState(textList(entry.tags).join(", "));
  // A failed save keeps the edited values; the editor shows no error line.
  const { busy: saving, run } = useAction();
  const [saved, flashSaved] = useFlash(SAVED_MS);

  const save = () =>
    run(async () => {
      await memory.update(entry.id, {
        title: title.trim() || entry.title,
        summary,
        importance,
        tags: splitList(tags),
      });
      const fresh = await memory.get(entry.id);
      flashSaved();
      onSaved(fresh);
    });

  const remove = async () => {
    if (!window.confirm("Delete this memory entry?")) return;
    try {
      await memory.remove(entry.id);
      onDeleted();
    } catch {
      // The entry stays selected.
    }
  };

  return (
    <div className="zl-memory-editor" aria-label="Memory entry">
      <div className="zl-memory-editor-meta">
        <Badge>{entry.scope}</Badge>
        {entry.scope_ref && <code>{entry.scope_ref.slice(0, 16)}</code>}
        {entry.source && <Badge variant="info">{entry.source}</Badge>}
      </div>
      <Input
        aria-label="Entry title"
        className="zl-memory-editor-title"
        value={title}
        onChange={(e) => setTitle(e.target.value)}
      />
      <div className="zl-memory-create-row">
        <ImportanceSlider label="Importance:" value={importance} onChange={setImportance} />
        <Input
          aria-label="Tags"
          placeholder="tag1, tag2"
          value={tags}
          onChange={(e) => setTags(e.target.value)}
        />
      </div>
      <textarea
        aria-label="Entry summary"
        className="zl-input zl-memory-textarea zl-mono"
        rows={18}
        value={summary}
        onChange={(e) => setSummary(e.target.value)}
      />
      <div className="zl-memory-buttons">
        <Button onClick={() => void save()} disabled={saving}>
          {saving ? "Saving…" : "Save"}
        </Button>
        <Button variant="ghost" onClick={() => void remove()}>
          Delete
        </Button>
        {saved && <span className="zl-memory-saved">Saved</span>}
        <span className="zl-memory-updated zl-muted zl-small">
          Updated {localDateTime(entry.updated_at)}
        </span>
      </div>
    </div>
  );
}

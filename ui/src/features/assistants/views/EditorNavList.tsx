import { Plus, X } from "lucide-react";
import { openTab } from "../../../app/tabs-store";
import "./editors.css";

export interface EditorNavRow {
  id: string;
  name: string;
  /** The second line under the name. */
  detail: string;
}

/**
 * A navigation section of records edited in tabs (assistants, engines): rows
 * filtered by name that open their editor, a remove mark, and a "New" entry.
 */
export function EditorNavList({
  rows,
  filter,
  tabType,
  idField,
  newTitle,
  newLabel,
  onRemove,
}: {
  rows: readonly EditorNavRow[];
  filter: string;
  tabType: string;
  idField: string;
  newTitle: string;
  newLabel: string;
  onRemove(id: string): void;
}) {
  const needle = filter.toLowerCase();
  return (
    <div className="zl-ednav">
      {rows
        .filter((row) => row.name.toLowerCase().includes(needle))
        .map((row) => (
          <div key={row.id} className="zl-ednav-row">
            <button
              type="button"
              className="zl-ednav-open"
              onClick={() => openTab(tabType, row.name, { [idField]: row.id })}
            >
              <span>{row.name}</span>
              <span className="zl-ednav-sub">{row.detail}</span>
            </button>
            <button
              type="button"
              className="zl-ednav-remove"
              title="Remove"
              aria-label={`Remove ${row.name}`}
              onClick={() => onRemove(row.id)}
            >
              <X size={12} aria-hidden="true" />
            </button>
          </div>
        ))}
      <button type="button" className="zl-ednav-add" onClick={() => openTab(tabType, newTitle, {})}>
        <Plus size={12} aria-hidden="true" /> {newLabel}
      </button>
    </div>
  );
}

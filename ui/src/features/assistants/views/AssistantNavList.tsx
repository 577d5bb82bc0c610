import { Plus, X } from "lucide-react";
import { openTab } from "../../../app/tabs-store";
import { useAssistants } from "../store";

/** The navigation's "Assistants" section. */
export function AssistantNavList({ filter }: { filter: string }) {
  const assistants = useAssistants((s) => s.records);
  const remove = useAssistants((s) => s.remove);
  const needle = filter.toLowerCase();
  return (
    <div className="zl-ednav">
      {assistants
        .filter((a) => a.name.toLowerCase().includes(needle))
        .map((a) => (
          <div key={a.id} className="zl-ednav-row">
            <button
              type="button"
              className="zl-ednav-open"
              onClick={() => openTab("assistant", a.name, { assistantId: a.id })}
            >
              <span>{a.name}</span>
              <span className="zl-ednav-sub">{a.description || "No description"}</span>
            </button>
            <button
              type="button"
              className="zl-ednav-remove"
              title="Remove"
              aria-label={`Remove ${a.name}`}
              onClick={() => remove(a.id)}
            >
              <X size={12} aria-hidden="true" />
            </button>
          </div>
        ))}
      <button
        type="button"
        className="zl-ednav-add"
        onClick={() => openTab("assistant", "New Assistant", {})}
      >
        <Plus size={12} aria-hidden="true" /> New assistant
      </button>
    </div>
  );
}

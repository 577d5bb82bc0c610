import { Plus, X } from "lucide-react";
import { openTab } from "../../../app/tabs-store";
import { scheduleLine } from "../schedule";
import { useAutomations } from "../store";

/** The navigation's "Engines" section: the automations. */
export function AutomationNavList({ filter }: { filter: string }) {
  const automations = useAutomations((s) => s.records);
  const remove = useAutomations((s) => s.remove);
  const needle = filter.toLowerCase();
  return (
    <div className="zl-ednav">
      {automations
        .filter((a) => a.name.toLowerCase().includes(needle))
        .map((a) => (
          <div key={a.id} className="zl-ednav-row">
            <button
              type="button"
              className="zl-ednav-open"
              onClick={() => openTab("automation", a.name, { automationId: a.id })}
            >
              <span>{a.name}</span>
              <span className="zl-ednav-sub">{scheduleLine(a.frequency, a)}</span>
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
        onClick={() => openTab("automation", "New Engine", {})}
      >
        <Plus size={12} aria-hidden="true" /> New engine
      </button>
    </div>
  );
}

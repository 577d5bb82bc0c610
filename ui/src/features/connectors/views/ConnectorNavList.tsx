import { Plus, X } from "lucide-react";
import { useState } from "react";
import { SyncMark } from "../../../components";
import { useTabsStore } from "../../../app/tabs-store";
import { useTools } from "../../tools";
import { mcpManager } from "../mcp-manager";
import type { ServerStatus } from "../mcp-session";
import { AddConnectorDialog } from "./AddConnectorDialog";
import { LetterTile } from "./LetterTile";
import { removeConnector } from "../remove-connector";
import "./connectors.css";

const DOT_CLASS: Record<ServerStatus, string> = {
  ready: "zl-conn-dot-ready",
  starting: "zl-conn-dot-starting",
  error: "zl-conn-dot-error",
  stopped: "zl-conn-dot-stopped",
};

/** The navigation's "Connectors" section. Status dots show the state when the list was drawn. */
export function ConnectorNavList({ filter }: { filter: string }) {
  const tools = useTools((s) => s.records);
  const sync = useTools((s) => s.sync);
  const retry = useTools((s) => s.retry);
  const addTab = useTabsStore((s) => s.addTab);
  const [adding, setAdding] = useState(false);
  const needle = filter.toLowerCase();
  const shown = tools.filter((t) => t.name.toLowerCase().includes(needle));

  return (
    <div className="zl-navlist zl-conn-nav">
      {shown.length === 0 && !filter && (
        <p className="zl-navlist-empty zl-conn-nav-empty">No connectors configured</p>
      )}
      {shown.map((tool) => {
        const status = tool.connected ? mcpManager.getServerStatus(tool.id) : null;
        return (
          <div key={tool.id} className="zl-navlist-row zl-conn-nav-row">
            <button
              type="button"
              className="zl-navlist-open zl-conn-nav-open"
              onClick={() =>
                addTab({
                  type: "tools",
                  title: tool.name,
                  closable: true,
                  data: { toolId: tool.id },
                })
              }
            >
              <LetterTile letter={tool.letter} color={tool.color} size="sm" />
              <span className="zl-navlist-name zl-conn-nav-name">{tool.name}</span>
              {status && (
                <span
                  className={`zl-conn-dot ${DOT_CLASS[status]}`}
                  title={status}
                  data-status={status}
                />
              )}
            </button>
            <SyncMark sync={sync[tool.id]} onRetry={() => retry(tool.id)} />
            <button
              type="button"
              className="zl-navlist-remove zl-conn-nav-remove"
              title="Remove"
              aria-label={`Remove ${tool.name}`}
              onClick={() => void removeConnector(tool.id)}
            >
              <X size={12} aria-hidden="true" />
            </button>
          </div>
        );
      })}
      <button
        type="button"
        className="zl-navlist-add zl-conn-nav-add"
        onClick={() => setAdding(true)}
      >
        <Plus size={12} aria-hidden="true" /> Add connector
      </button>
      <AddConnectorDialog open={adding} onClose={() => setAdding(false)} variant="list" />
    </div>
  );
}

import { Plug, Plus } from "lucide-react";
import { useEffect, useState } from "react";
import { Badge, Button, EmptyState, SearchInput, SyncMark } from "../../../components";
import type { SyncState } from "../../../records/sync-state";
import type { Tab } from "../../../app/tabs-store";
import { useTools, type Tool } from "../../tools";
import { readConnection, writeConnection, type ConnectionRecord } from "../connection-store";
import { isNetworkKind, kindLabel, maskKey, NETWORK_KIND } from "../kinds";
import { mcpManager } from "../mcp-manager";
import { AddConnectorDialog } from "./AddConnectorDialog";
import { LetterTile } from "./LetterTile";
import { removeConnector } from "../remove-connector";
import { errorText } from "../../../platform/error-text";
import { hasBridge } from "../../../platform/bridge/bridge";
import "./connectors.css";

export const NEEDS_DESKTOP = "Local tools need the Zenlark desktop app";

type TestOutcome = { ok: boolean; text: string };

/** The content of a "tools" tab: the connector list with details, test and removal. */
export function ConnectorsView({ tab }: { tab: Tab }) {
  const tools = useTools((s) => s.records);
  const sync = useTools((s) => s.sync);
  const retry = useTools((s) => s.retry);
  const [query, setQuery] = useState("");
  const [adding, setAdding] = useState(false);
  const wanted = typeof tab.data?.toolId === "string" ? useTools.currentId(tab.data.toolId) : null;
  const [chosenId, setSelectedId] = useState<string | null>(() =>
    wanted && tools.some((t) => t.id === wanted) ? wanted : (tools[0]?.id ?? null),
  );
  // The Gateway's id may have replaced a new connector's temporary one.
  const selectedId = chosenId === null ? null : useTools.currentId(chosenId);
  const selected = tools.find((t) => t.id === selectedId) ?? null;

  const dialog = (
    <AddConnectorDialog
      open={adding}
      onClose={() => setAdding(false)}
      variant="view"
      onAdded={(t) => setSelectedId(t.id)}
    />
  );

  if (tools.length === 0) {
    return (
      <div className="zl-conn-view">
        <EmptyState
          icon={<Plug size={28} />}
          title="No connectors configured"
          description="Add an MCP server to connect Zenlark to your tools."
          action={<Button onClick={() => setAdding(true)}>Add Connector</Button>}
        />
        {dialog}
      </div>
    );
  }

  const needle = query.toLowerCase();
  const shown = tools.filter((t) => t.name.toLowerCase().includes(needle));

  const remove = (tool: Tool) => {
    void removeConnector(tool.id);
    setSelectedId(tools.find((t) => t.id !== tool.id)?.id ?? null);
  };

  return (
    <div className="zl-conn-view">
      <aside className="zl-conn-list">
        <SearchInput
          value={query}
          onChange={setQuery}
          onClear={() => setQuery("")}
          placeholder="Search..."
        />
        <div className="zl-conn-list-head">
          <h2>Connectors</h2>
          <button
            type="button"
            className="zl-icon-btn"
            title="Add"
            aria-label="Add"
            onClick={() => setAdding(true)}
          >
            <Plus size={14} aria-hidden="true" />
          </button>
        </div>
        {shown.map((tool) => (
          <div key={tool.id} className="zl-conn-list-item">
            <button
              type="button"
              className={`zl-conn-list-row${tool.id === selectedId ? " zl-conn-selected" : ""}`}
              aria-pressed={tool.id === selectedId}
              onClick={() => setSelectedId(tool.id)}
            >
              <LetterTile letter={tool.letter} color={tool.color} size="sm" />
              <span className="zl-conn-list-name">{tool.name}</span>
              {tool.connected && (
                <span className="zl-conn-dot zl-conn-dot-ready" aria-label="connected" />
              )}
            </button>
            <SyncMark sync={sync[tool.id]} onRetry={() => retry(tool.id)} />
          </div>
        ))}
      </aside>
      <section className="zl-conn-detail">
        {selected ? (
          <ConnectorDetail
            key={selected.id}
            tool={selected}
            sync={sync[selected.id]}
            onRetry={() => retry(selected.id)}
            onRemove={() => remove(selected)}
          />
        ) : (
          <p className="zl-conn-none">Select a connector</p>
        )}
      </section>
      {dialog}
    </div>
  );
}

interface ConnectorDetailProps {
  tool: Tool;
  sync: SyncState | undefined;
  onRetry(): void;
  onRemove(): void;
}

function ConnectorDetail({ tool, sync, onRetry, onRemove }: ConnectorDetailProps) {
  const [record, setRecord] = useState<ConnectionRecord | null>(null);
  const [testing, setTesting] = useState(false);
  const [outcome, setOutcome] = useState<TestOutcome | null>(null);

  useEffect(() => {
    let live = true;
    readConnection(tool.id).then(
      (r) => live && setRecord(r),
      (e: unknown) => {
        if (!live) return;
        setRecord(null);
        setOutcome({ ok: false, text: errorText(e) });
      },
    );
    return () => {
      live = false;
    };
  }, [tool.id]);

  const network = isNetworkKind(tool.toolType) || isNetworkKind(record?.type);
  // The Gateway keeps a network connector's URL too, so one added on
  // another machine still shows it.
  const serverUrl = record?.serverUrl || (network && tool.serverUrl) || "";
  // Local servers are child processes of the desktop host; a browser tab
  // cannot start them, whatever the Gateway's record says. Network ones
  // are reached through the Gateway from anywhere.
  const needsDesktop = !hasBridge() && !network;

  // Shows its own failures in the dialog, so a click need not wait for it.
  const test = async () => {
    if (!serverUrl) return;
    if (needsDesktop) {
      setOutcome({ ok: false, text: NEEDS_DESKTOP });
      return;
    }
    setTesting(true);
    try {
      const result = await mcpManager.testConnection(
        network
          ? { command: serverUrl, type: NETWORK_KIND, toolId: tool.id }
          : {
              command: serverUrl,
              envVars: record?.envVars ?? {},
              type: record?.type ?? "mcp_stdio",
            },
      );
      if (result.success) {
        const latest: ConnectionRecord = (await readConnection(tool.id)) ?? {};
        const updated = { ...latest, mcpTools: result.tools.map((t) => t.name) };
        await writeConnection(tool.id, updated);
        setRecord(updated);
        setOutcome({ ok: true, text: `Connected — ${result.tools.length} tools found` });
      } else {
        setOutcome({ ok: false, text: result.error || "Connection failed" });
      }
    } catch (e) {
      setOutcome({ ok: false, text: (e instanceof Error && e.message) || "Unknown error" });
    } finally {
      setTesting(false);
    }
  };

  return (
    <div className="zl-conn-card">
      <LetterTile letter={tool.letter} color={tool.color} size="lg" />
      <h2 className="zl-conn-title">{tool.name}</h2>
      <SyncMark sync={sync} onRetry={onRetry} />
      {needsDesktop ? (
        <Badge variant="default">{NEEDS_DESKTOP}</Badge>
      ) : (
        <Badge variant={tool.connected ? "success" : "default"}>
          {tool.connected ? "Connected" : "Disconnected"}
        </Badge>
      )}
      <p className="zl-conn-type">Type: {kindLabel(tool.toolType)}</p>
      {(record || serverUrl) && (
        <div className="zl-conn-details">
          <h3>Connection Details</h3>
          <div className="zl-conn-field">
            <span className="zl-conn-field-label">Server URL</span>
            <code className="zl-conn-mono">{serverUrl}</code>
          </div>
          {record?.apiKey && (
            <div className="zl-conn-field">
              <span className="zl-conn-field-label">API Key</span>
              <code className="zl-conn-mono">{maskKey(record.apiKey)}</code>
            </div>
          )}
          {network && tool.hasKey && (
            <div className="zl-conn-field">
              <span className="zl-conn-field-label">API Key</span>
              <span>Kept by the Gateway</span>
            </div>
          )}
        </div>
      )}
      {record?.mcpTools && record.mcpTools.length > 0 && (
        <div className="zl-conn-tools">
          <h3>MCP Tools ({record.mcpTools.length})</h3>
          <div className="zl-conn-chips">
            {record.mcpTools.map((name) => (
              <span key={name} className="zl-conn-chip">
                {name}
              </span>
            ))}
          </div>
        </div>
      )}
      <div className="zl-conn-test">
        <Button variant="outline" onClick={() => void test()} disabled={testing || !serverUrl}>
          {testing ? "Testing..." : "Test Connection"}
        </Button>
        {outcome && (
          <p className={outcome.ok ? "zl-conn-ok" : "zl-conn-error"} role="status">
            {outcome.text}
          </p>
        )}
      </div>
      <Button variant="danger" onClick={onRemove}>
        Remove
      </Button>
    </div>
  );
}

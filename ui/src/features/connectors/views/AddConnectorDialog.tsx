import { useRef, useState } from "react";
import { Button, Input, Modal, Select } from "../../../components";
import type { Tool } from "../../tools";
import { writeConnection } from "../connection-store";
import { CONNECTOR_KINDS, isNetworkKind, kindColor } from "../kinds";
import { mcpManager } from "../mcp-manager";
import { isServerUrl, saveNetworkConnector } from "../network-connector";
import { toolRecordFor } from "../tool-record";
import { errorText } from "../../../platform/error-text";
import { NetworkFields } from "./NetworkFields";

const TEXTS = {
  list: {
    nameLabel: "Connector Name",
    namePlaceholder: "e.g. My Slack Server",
    urlHint: "The SSE endpoint of your MCP server",
    keyHint: "Stored locally, never sent to the gateway",
  },
  view: {
    nameLabel: "Name",
    namePlaceholder: "e.g. Slack MCP",
    urlHint: "SSE endpoint of your MCP server",
    keyHint: "Stored locally only",
  },
} as const;

export interface AddConnectorDialogProps {
  open: boolean;
  onClose(): void;
  /** Where the dialog was opened from; it changes the texts only. */
  variant: keyof typeof TEXTS;
  onAdded?(tool: Tool): void;
}

type Probe = { ok: true; tools: string[] } | { ok: false; error: string } | "running";

function probeText(probe: Probe): string {
  if (probe === "running") return "Testing…";
  if (!probe.ok) return probe.error;
  const { tools } = probe;
  const list = tools.length > 0 ? `: ${tools.join(", ")}` : "";
  return `Found ${tools.length} ${tools.length === 1 ? "tool" : "tools"}${list}`;
}

function probeClass(probe: Probe): string {
  if (probe === "running") return "zl-conn-muted";
  return probe.ok ? "zl-conn-ok" : "zl-conn-error";
}

/**
 * Adds a connector typed in by hand. A network connector is saved on the
 * Gateway (with its key) and started at once; a local one starts at the
 * next sign-in. Kept mounted while closed so that "Cancel" keeps what was
 * typed.
 */
export function AddConnectorDialog({ open, onClose, variant, onAdded }: AddConnectorDialogProps) {
  const texts = TEXTS[variant];
  const [name, setName] = useState("");
  const [kind, setKind] = useState("mcp_sse");
  const [url, setUrl] = useState("");
  const [apiKey, setApiKey] = useState("");
  const [probe, setProbe] = useState<Probe | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // The record made by a try whose connection or key could not be saved: a
  // retry reuses it instead of adding a second one.
  const pendingId = useRef<string | null>(null);
  const network = isNetworkKind(kind);
  const urlReady = network ? isServerUrl(url) : url.trim() !== "";

  // What was found belongs to the URL and key it was found with.
  const changeUrl = (next: string) => {
    setUrl(next);
    setProbe(null);
  };
  const changeKey = (next: string) => {
    setApiKey(next);
    setProbe(null);
  };

  // Shows its own failures in the dialog, so a click need not wait for it.
  const test = async () => {
    setProbe("running");
    const result = await mcpManager.testConnection({ command: url, apiKey, type: kind });
    setProbe(
      result.success
        ? { ok: true, tools: result.tools.map((t) => t.name) }
        : { ok: false, error: result.error },
    );
  };

  const saveLocal = async (trimmedName: string): Promise<Tool> => {
    const tool = toolRecordFor(
      {
        name: trimmedName,
        toolType: kind,
        color: kindColor(kind),
        letter: trimmedName.charAt(0).toUpperCase(),
        connected: true,
      },
      pendingId.current,
    );
    pendingId.current = tool.id;
    try {
      await writeConnection(tool.id, {
        name: trimmedName,
        type: kind,
        serverUrl: url.trim(),
        apiKey: apiKey.trim(),
      });
    } catch (e) {
      throw new Error(`Could not store the connection settings: ${errorText(e)}`, { cause: e });
    }
    return tool;
  };

  // Shows its own failures in the dialog, so a click need not wait for it.
  const connect = async () => {
    const trimmedName = name.trim();
    setBusy(true);
    setError(null);
    let tool: Tool;
    try {
      tool = network
        ? await saveNetworkConnector(
            {
              name: trimmedName,
              serverUrl: url,
              apiKey,
              discoveredTools: probe !== null && probe !== "running" && probe.ok ? probe.tools : [],
            },
            pendingId,
          )
        : await saveLocal(trimmedName);
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
      return;
    }
    pendingId.current = null;
    setBusy(false);
    setName("");
    setUrl("");
    setApiKey("");
    setProbe(null);
    onClose();
    onAdded?.(tool);
  };

  return (
    <Modal
      open={open}
      onClose={onClose}
      title="Add MCP Connector"
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button
            onClick={() => void connect()}
            loading={busy}
            disabled={!name.trim() || !urlReady}
          >
            Connect
          </Button>
        </>
      }
    >
      <div className="zl-conn-form">
        <Input
          label={texts.nameLabel}
          placeholder={texts.namePlaceholder}
          value={name}
          onChange={(e) => setName(e.target.value)}
          autoFocus
        />
        <Select
          label="Type"
          options={CONNECTOR_KINDS.map((k) => ({ value: k.value, label: k.label }))}
          value={kind}
          onChange={(e) => {
            setKind(e.target.value);
            setProbe(null);
          }}
        />
        {network ? (
          <>
            <NetworkFields url={url} apiKey={apiKey} onUrl={changeUrl} onKey={changeKey} />
            <div className="zl-conn-test">
              <Button
                variant="outline"
                onClick={() => void test()}
                disabled={!urlReady || probe === "running"}
              >
                Test
              </Button>
              {probe && (
                <p className={probeClass(probe)} role="status">
                  {probeText(probe)}
                </p>
              )}
            </div>
          </>
        ) : (
          <>
            <Input
              label="MCP Server URL"
              placeholder="https://mcp.example.com/sse"
              hint={texts.urlHint}
              value={url}
              onChange={(e) => setUrl(e.target.value)}
            />
            <Input
              label="API Key / Token (optional)"
              type="password"
              placeholder="Bearer token or API key"
              hint={texts.keyHint}
              value={apiKey}
              onChange={(e) => setApiKey(e.target.value)}
              autoComplete="off"
            />
          </>
        )}
        {error && <p className="zl-conn-error">{error}</p>}
      </div>
    </Modal>
  );
}

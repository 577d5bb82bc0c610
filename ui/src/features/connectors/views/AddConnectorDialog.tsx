import { useRef, useState } from "react";
import { Button, Input, Modal, Select } from "../../../components";
import { useTools, type NewTool, type Tool } from "../../tools";
import { writeConnection } from "../connection-store";
import { CONNECTOR_KINDS, kindColor } from "../kinds";
import { errorText } from "../../../platform/error-text";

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

/**
 * Adds a connector typed in by hand. The server is not started here: connected
 * connectors start at the next sign-in. Kept mounted while closed so that
 * "Cancel" keeps what was typed.
 */
export function AddConnectorDialog({ open, onClose, variant, onAdded }: AddConnectorDialogProps) {
  const texts = TEXTS[variant];
  const [name, setName] = useState("");
  const [kind, setKind] = useState("mcp_sse");
  const [url, setUrl] = useState("");
  const [apiKey, setApiKey] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // The record made by a try whose connection could not be saved: a retry
  // reuses it instead of adding a second one.
  const pendingId = useRef<string | null>(null);

  const recordFor = (fields: NewTool): Tool => {
    const tools = useTools.getState();
    const id = pendingId.current && useTools.currentId(pendingId.current);
    const pending = tools.records.find((t) => t.id === id);
    if (!pending) {
      const created = tools.create(fields);
      pendingId.current = created.id;
      return created;
    }
    tools.update(pending.id, fields);
    // A create the Gateway refused is sent again with the retry.
    tools.retry(pending.id);
    return { ...pending, ...fields };
  };

  // Shows its own failures in the dialog, so a click need not wait for it.
  const connect = async () => {
    const trimmedName = name.trim();
    setBusy(true);
    setError(null);
    const tool = recordFor({
      name: trimmedName,
      toolType: kind,
      color: kindColor(kind),
      letter: trimmedName.charAt(0).toUpperCase(),
      connected: true,
    });
    try {
      await writeConnection(tool.id, {
        name: trimmedName,
        type: kind,
        serverUrl: url.trim(),
        apiKey: apiKey.trim(),
      });
    } catch (e) {
      setError(`Could not store the connection settings: ${errorText(e)}`);
      setBusy(false);
      return;
    }
    pendingId.current = null;
    setBusy(false);
    setName("");
    setUrl("");
    setApiKey("");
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
            disabled={!name.trim() || !url.trim()}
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
          onChange={(e) => setKind(e.target.value)}
        />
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
        {error && <p className="zl-conn-error">{error}</p>}
      </div>
    </Modal>
  );
}

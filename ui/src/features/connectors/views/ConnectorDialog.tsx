import { Check, X } from "lucide-react";
import { useState } from "react";
import { Badge, Button, Input, Modal } from "../../../components";
import { errorText } from "../../../platform/error-text";
import { isNetworkKind } from "../kinds";
import { mcpManager } from "../mcp-manager";
import { isServerUrl } from "../network-connector";
import { LetterTile } from "./LetterTile";
import { NetworkFields } from "./NetworkFields";
import "./connectors.css";

export interface CatalogueEnvVar {
  name: string;
  label: string;
  required?: boolean;
  secret?: boolean;
  hint?: string;
}

/** A server catalogue entry as the Vuzuze offers it. */
export interface CatalogueEntry {
  id: string;
  name: string;
  desc: string;
  url: string;
  type: string;
  category: string;
  envVars?: CatalogueEnvVar[];
}

export interface ConnectorSaveValues {
  serverUrl: string;
  envVars: Record<string, string>;
  discoveredTools: string[];
  /** A network server's key, for the Gateway to keep; local servers take theirs from envVars. */
  apiKey?: string;
}

export interface ConnectorDialogProps {
  entry: CatalogueEntry | null;
  open: boolean;
  /** The dialog waits for a returned promise and shows its failure instead of closing. */
  onSave(entry: CatalogueEntry, values: ConnectorSaveValues): void | Promise<unknown>;
  onClose(): void;
}

type Step = "configure" | "test" | "done";
const STEPS: [Step, string][] = [
  ["configure", "Configure"],
  ["test", "Test"],
  ["done", "Done"],
];

/**
 * Configure → Test → Done for one catalogue entry. The body is mounted only
 * while open, so every opening starts afresh at "Configure".
 */
export function ConnectorDialog({ entry, open, onSave, onClose }: ConnectorDialogProps) {
  if (!entry) return null;
  return (
    <Modal open={open} onClose={onClose} title={`Connect ${entry.name}`} size="lg">
      {open && <DialogBody key={entry.id} entry={entry} onSave={onSave} onClose={onClose} />}
    </Modal>
  );
}

function plural(n: number): string {
  return n === 1 ? "tool" : "tools";
}

function DialogBody({
  entry,
  onSave,
  onClose,
}: Omit<ConnectorDialogProps, "open" | "entry"> & { entry: CatalogueEntry }) {
  const [step, setStep] = useState<Step>("configure");
  const [command, setCommand] = useState(entry.url);
  // Only the fields the user typed into are sent.
  const [values, setValues] = useState<Record<string, string>>({});
  const [apiKey, setApiKey] = useState("");
  const [result, setResult] = useState<{ ok: boolean; message: string; tools: string[] } | null>(
    null,
  );
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  // A network server has no environment: its one secret is the key the Gateway sends.
  const network = isNetworkKind(entry.type);
  const envVars = network ? [] : (entry.envVars ?? []);
  const ready = network
    ? isServerUrl(command)
    : command.trim() !== "" &&
      envVars.every((v) => !v.required || (values[v.name] ?? "").trim() !== "");

  // Shows its own failures in the dialog, so a click need not wait for it.
  const save = async (tools: string[]) => {
    const saved = onSave(entry, {
      serverUrl: command,
      envVars: values,
      discoveredTools: tools,
      ...(network ? { apiKey } : {}),
    });
    if (saved) {
      setSaving(true);
      setSaveError(null);
      try {
        await saved;
      } catch (e) {
        setSaveError(errorText(e));
        setSaving(false);
        return;
      }
    }
    onClose();
  };

  // Shows its own failures in the dialog, so a click need not wait for it.
  const test = async () => {
    setStep("test");
    try {
      const outcome = await mcpManager.testConnection({
        command,
        envVars: values,
        type: entry.type,
        ...(network ? { apiKey } : {}),
      });
      if (outcome.success) {
        const names = outcome.tools.map((t) => t.name);
        const list = names.length > 0 ? `: ${names.join(", ")}` : "";
        setResult({
          ok: true,
          message: `Connected to ${outcome.serverInfo?.name || entry.name}. Found ${names.length} ${plural(names.length)}${list}`,
          tools: names,
        });
      } else {
        setResult({ ok: false, message: outcome.error || "Connection failed", tools: [] });
      }
    } catch (e) {
      setResult({
        ok: false,
        message: (e instanceof Error && e.message) || "Unknown error",
        tools: [],
      });
    }
    setStep("done");
  };

  const current = STEPS.findIndex(([s]) => s === step);
  return (
    <div className="zl-conn-dialog">
      <ol className="zl-conn-steps">
        {STEPS.map(([key, label], i) => (
          <li
            key={key}
            className={
              i === current ? "zl-conn-step-current" : i < current ? "zl-conn-step-done" : ""
            }
          >
            <span className="zl-conn-step-mark">{i < current ? "✓" : i + 1}</span> {label}
          </li>
        ))}
      </ol>

      {step === "configure" && (
        <>
          <div className="zl-conn-entry">
            <LetterTile letter={entry.name.charAt(0)} color="#0f6e56" />
            <div>
              <h3>{entry.name}</h3>
              <Badge variant="accent">{entry.category}</Badge>
              <p>{entry.desc}</p>
            </div>
          </div>
          {network ? (
            <NetworkFields url={command} apiKey={apiKey} onUrl={setCommand} onKey={setApiKey} />
          ) : (
            <Input
              label="Server Command"
              placeholder="npx -y @modelcontextprotocol/server-..."
              hint="The command or URL used to start the MCP server"
              value={command}
              onChange={(e) => setCommand(e.target.value)}
            />
          )}
          {envVars.length > 0 ? (
            <>
              <p className="zl-label">Required Configuration</p>
              {envVars.map((v) => (
                <Input
                  key={v.name}
                  label={v.label + (v.required ? " *" : "")}
                  type={v.secret ? "password" : "text"}
                  placeholder={v.hint || v.name}
                  hint={`Environment variable: ${v.name}`}
                  value={values[v.name] ?? ""}
                  onChange={(e) => setValues({ ...values, [v.name]: e.target.value })}
                  autoComplete="off"
                />
              ))}
            </>
          ) : network ? null : (
            <p className="zl-conn-note">
              This server requires no additional configuration. Click “Test Connection” to verify
              it’s reachable.
            </p>
          )}
          <div className="zl-conn-actions">
            <Button variant="secondary" onClick={onClose}>
              Cancel
            </Button>
            <Button onClick={() => void test()} disabled={!ready}>
              Test Connection
            </Button>
          </div>
        </>
      )}

      {step === "test" && (
        <div className="zl-conn-testing" role="status">
          <span className="zl-spinner" aria-hidden="true" />
          <p>Testing connection…</p>
          <p className="zl-conn-muted">Connecting to {entry.name}</p>
        </div>
      )}

      {step === "done" && result && (
        <div className="zl-conn-result">
          {result.ok ? (
            <Check className="zl-conn-ok" size={28} aria-hidden="true" />
          ) : (
            <X className="zl-conn-error" size={28} aria-hidden="true" />
          )}
          <h3>{result.ok ? "Connection successful" : "Connection failed"}</h3>
          <p>{result.message}</p>
          {saveError && <p className="zl-conn-error">{saveError}</p>}
          <div className="zl-conn-actions">
            <Button variant="secondary" onClick={onClose}>
              Cancel
            </Button>
            {result.ok ? (
              <Button onClick={() => void save(result.tools)} loading={saving}>
                Save Connector
              </Button>
            ) : (
              <Button variant="outline" onClick={() => setStep("configure")}>
                Back to Configure
              </Button>
            )}
          </div>
        </div>
      )}
    </div>
  );
}

// Pieces the assistant and automation editors share.
import { Check } from "lucide-react";
import { Badge, Button } from "../../../components";
import { useTools } from "../../tools";
import { usageText, type RunResult } from "../run-result";
import "./editors.css";

function StatusSwitch({
  status,
  onChange,
}: {
  status: string;
  onChange(status: "active" | "paused"): void;
}) {
  return (
    <div className="zl-ed-switch" role="group" aria-label="Status">
      {(["active", "paused"] as const).map((value) => (
        <button
          key={value}
          type="button"
          aria-pressed={status === value}
          className={status === value ? "zl-ed-switch-on" : ""}
          onClick={() => onChange(value)}
        >
          {value === "active" ? "Active" : "Paused"}
        </button>
      ))}
    </div>
  );
}

/** The editor's title, its status badge, Run Now and the status switch. */
export function EditorHeader({
  title,
  status,
  running,
  runningLabel,
  canRun,
  onRun,
  onStatus,
}: {
  title: string;
  status: string;
  running: boolean;
  runningLabel: string;
  canRun: boolean;
  onRun(): void;
  onStatus(status: "active" | "paused"): void;
}) {
  return (
    <header className="zl-ed-header">
      <h2>{title}</h2>
      <Badge variant={status === "active" ? "success" : "default"}>
        {status === "active" ? "Active" : "Paused"}
      </Badge>
      <div className="zl-ed-header-actions">
        <Button onClick={onRun} disabled={running || !canRun}>
          {running ? runningLabel : "Run Now"}
        </Button>
        <StatusSwitch status={status} onChange={onStatus} />
      </div>
    </header>
  );
}

/** Green for "success", red for "error", grey otherwise. */
export function RunDot({ status }: { status?: string }) {
  const tone = status === "success" ? "success" : status === "error" ? "error" : "none";
  return <span className={`zl-ed-dot zl-ed-dot-${tone}`} data-status={tone} aria-hidden="true" />;
}

export function ToolToggles({
  selected,
  onToggle,
}: {
  selected: string[];
  onToggle(id: string): void;
}) {
  const tools = useTools((s) => s.records);
  return (
    <div className="zl-ed-tools">
      {tools.map((tool) => {
        const on = selected.includes(tool.id);
        return (
          <button
            key={tool.id}
            type="button"
            className={`zl-ed-tool${on ? " zl-ed-tool-on" : ""}`}
            aria-pressed={on}
            onClick={() => onToggle(tool.id)}
          >
            <span className="zl-ed-tool-badge" style={{ background: tool.color }}>
              {tool.letter}
            </span>
            <span>{tool.name}</span>
            {on && <Check size={14} aria-label="selected" />}
          </button>
        );
      })}
    </div>
  );
}

export function toggled(list: string[], id: string): string[] {
  return list.includes(id) ? list.filter((t) => t !== id) : [...list, id];
}

export function RunResultCard({ result }: { result: RunResult }) {
  const usage = usageText(result);
  return (
    <section className="zl-ed-card zl-ed-result" aria-label="Run result">
      <div className="zl-ed-result-head">
        <RunDot status={result.success ? "success" : "error"} />
        <h3>{result.success ? "Run Output" : "Run Failed"}</h3>
        {usage && <span className="zl-ed-result-usage">{usage}</span>}
      </div>
      <pre className="zl-ed-output">{result.output}</pre>
    </section>
  );
}

export function Card({ title, children }: { title?: string; children: React.ReactNode }) {
  return (
    <section className="zl-ed-card">
      {title && <h3 className="zl-ed-card-title">{title}</h3>}
      {children}
    </section>
  );
}

import {
  costOf,
  durationText,
  grouped,
  KIND_LABEL,
  localTime,
  tokensOf,
  triggerText,
  type ActivityRow,
} from "../rows";
import { StatusBadge } from "./ActivityTable";

function Value({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div>
      <dt>{label}</dt>
      <dd>{children}</dd>
    </div>
  );
}

export function ActivityPanel({ row }: { row: ActivityRow | null }) {
  if (!row)
    return (
      <aside className="zl-act-panel">
        <p className="zl-act-hint">Select a run to see its output, tool calls, and any errors.</p>
      </aside>
    );
  return (
    <aside className="zl-act-panel" aria-label="Run details">
      <span className="zl-act-caption">Run</span>
      <h3>{row.name}</h3>
      <small>{row.id}</small>
      <dl className="zl-act-grid">
        <Value label="Status">
          <StatusBadge status={row.status} />
        </Value>
        <Value label="Kind">{KIND_LABEL[row.kind]}</Value>
        <Value label="Trigger">{triggerText(row, true)}</Value>
        <Value label="Model">{row.model_used || "—"}</Value>
        <Value label="Started">{localTime(row.started_at)}</Value>
        <Value label="Duration">{durationText(row, 2)}</Value>
        <Value label="Tokens">
          {grouped(tokensOf(row))} ({row.tokens_prompt ?? 0}+{row.tokens_completion ?? 0})
        </Value>
        <Value label="Est. cost">${costOf(row).toFixed(5)}</Value>
      </dl>
      {row.output_preview && (
        <>
          <h4>Output preview</h4>
          <pre className="zl-act-pre" data-testid="activity-output">
            {row.output_preview}
          </pre>
        </>
      )}
      {row.error_message && (
        <>
          <h4>Error</h4>
          <pre className="zl-act-pre zl-act-error">{row.error_message}</pre>
        </>
      )}
    </aside>
  );
}

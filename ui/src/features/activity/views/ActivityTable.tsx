import { openTab } from "../../../app/tabs-store";
import { EmptyState } from "../../../components";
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

export function StatusBadge({ status }: { status?: string }) {
  const tone =
    status === "success"
      ? "success"
      : status === "error"
        ? "error"
        : status === "running"
          ? "running"
          : "muted";
  return <span className={`zl-act-status zl-act-status-${tone}`}>{status ?? ""}</span>;
}

export function ActivityTable({
  rows,
  loading,
  selected,
  onSelect,
}: {
  rows: ActivityRow[];
  loading: boolean;
  selected: ActivityRow | null;
  onSelect(row: ActivityRow): void;
}) {
  if (loading) return <p className="zl-act-loading">Loading activity…</p>;
  if (rows.length === 0)
    return (
      <EmptyState
        title="No activity yet"
        description="When an assistant or engine runs, it will appear here with its status, tokens, cost, and any output."
      />
    );
  return (
    <table className="zl-act-table">
      <thead>
        <tr>
          {["Started", "Name", "Kind", "Trigger", "Status", "Tokens", "Cost", "Duration"].map(
            (h) => (
              <th key={h}>{h}</th>
            ),
          )}
        </tr>
      </thead>
      <tbody>
        {rows.map((row) => (
          <tr
            key={`${row.kind}-${row.id}`}
            className={selected?.id === row.id ? "zl-act-selected" : ""}
            onClick={() => onSelect(row)}
          >
            <td>{localTime(row.started_at)}</td>
            <td>
              {row.kind === "workflow" ? (
                <button
                  type="button"
                  className="zl-act-link"
                  onClick={(e) => {
                    e.stopPropagation();
                    openTab("workflow", row.name, { workflowId: row.parentId });
                  }}
                >
                  {row.name}
                </button>
              ) : (
                row.name
              )}
            </td>
            <td>{KIND_LABEL[row.kind]}</td>
            <td>{triggerText(row, false)}</td>
            <td>
              <StatusBadge status={row.status} />
            </td>
            <td>{grouped(tokensOf(row))}</td>
            <td>${costOf(row).toFixed(4)}</td>
            <td>{durationText(row, 1)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

import { Badge, EmptyState, localDateTime } from "../../../components";
import type { Gate } from "../api";
import { statusTone } from "../rules";

interface Props {
  status: string;
  gates: Gate[];
  loading: boolean;
  selectedId: string | null;
  onSelect(id: string): void;
}

export function GateList({ status, gates, loading, selectedId, onSelect }: Props) {
  if (loading) return <div className="zl-qa-list">Loading…</div>;
  if (gates.length === 0)
    return (
      <div className="zl-qa-list">
        <EmptyState
          title={`No ${status} gates`}
          description={status === "pending" ? "Nothing is waiting on you right now." : undefined}
        />
      </div>
    );
  return (
    <ul className="zl-qa-list">
      {gates.map((gate) => (
        <li key={gate.id}>
          <button
            type="button"
            className={gate.id === selectedId ? "zl-qa-row zl-qa-row-selected" : "zl-qa-row"}
            aria-current={gate.id === selectedId || undefined}
            onClick={() => onSelect(gate.id)}
          >
            <span className="zl-qa-row-head">
              <Badge variant={statusTone(gate.status)}>{gate.status}</Badge>
              <span>{localDateTime(gate.requested_at)}</span>
            </span>
            <span className="zl-qa-row-resource">
              {gate.resource_type} · {gate.resource_id.slice(0, 12)}
            </span>
            <span className="zl-qa-row-output">{gate.output_preview}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}

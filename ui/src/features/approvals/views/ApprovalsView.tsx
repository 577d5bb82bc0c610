import { GateList } from "./GateList";
import { GateReviewPanel } from "./GateReviewPanel";
import { MetricsStrip } from "./MetricsStrip";
import { StatusFilter } from "./StatusFilter";
import { useGates } from "./use-gates";
import "./approvals.css";

/** The reviewer's queue: gates of one status, and the selected gate's review. */
export function ApprovalsView() {
  const queue = useGates();
  return (
    <div className="zl-qa">
      <header className="zl-qa-header">
        <div>
          <h2 className="zl-qa-title">Approvals</h2>
          <p className="zl-qa-line">
            Client-facing output queues here before delivery. Approve as-is or edit inline.
          </p>
        </div>
        {queue.metrics && <MetricsStrip metrics={queue.metrics} />}
      </header>
      <StatusFilter status={queue.status} onChange={queue.changeStatus} />
      <div className="zl-qa-body">
        <GateList
          status={queue.status}
          gates={queue.gates}
          loading={queue.loading}
          selectedId={queue.selected?.id ?? null}
          onSelect={queue.select}
        />
        <section className="zl-qa-pane">
          {queue.selected ? (
            <GateReviewPanel
              key={queue.selected.id}
              gate={queue.selected}
              onDone={queue.decided}
              onChanged={queue.refresh}
            />
          ) : (
            <p className="zl-qa-hint">Select a gate to review.</p>
          )}
        </section>
      </div>
    </div>
  );
}

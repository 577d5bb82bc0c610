import { PageHeader } from "../../../components";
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
    <div className="zl-page">
      <PageHeader
        title="Approvals"
        line="Client-facing output queues here before delivery. Approve as-is or edit inline."
      >
        {queue.metrics && <MetricsStrip metrics={queue.metrics} />}
      </PageHeader>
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
            <p className="zl-page-line">Select a gate to review.</p>
          )}
        </section>
      </div>
    </div>
  );
}

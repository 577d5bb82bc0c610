import { Badge, Button } from "../../../components";
import { duration, localDateTime, money, runVariant } from "./format";

export interface StepRun {
  id: string;
  position: number;
  status?: string;
  qa_score?: number | null;
  attempt?: number;
  tokens_prompt?: number;
  tokens_completion?: number;
  model_used?: string | null;
  error_message?: string | null;
  input?: string | null;
  output?: string | null;
}

export interface RunRecord {
  id: string;
  status?: string;
  duration_ms?: number | null;
  started_at?: string | null;
  tokens_total?: number | null;
  estimated_cost?: number | string | null;
  error_message?: string | null;
  final_output?: string | null;
  steps?: StepRun[];
}

const UNDER_WAY = new Set(["queued", "running"]);

/** One run: its totals, its error, each step run and the final output. */
export function RunDetail({ run, onCancel }: { run: RunRecord; onCancel(): void }) {
  return (
    <div className="zl-wf-detail">
      <div className="zl-wf-detail-head">
        <Badge variant={runVariant(run.status)}>{String(run.status ?? "")}</Badge>
        <span>
          {localDateTime(run.started_at)} · {duration(run.duration_ms)} ms ·{" "}
          {Number(run.tokens_total ?? 0)} tok · ${money(run.estimated_cost)}
        </span>
        {UNDER_WAY.has(String(run.status)) && (
          <Button size="sm" variant="danger" onClick={onCancel}>
            Cancel
          </Button>
        )}
      </div>
      {run.error_message && <div className="zl-wf-danger">{run.error_message}</div>}
      {(run.steps ?? []).map((step) => (
        <StepCard key={step.id} step={step} />
      ))}
      {run.final_output && (
        <div className="zl-wf-output">
          <h4>Final output</h4>
          <pre>{run.final_output}</pre>
        </div>
      )}
    </div>
  );
}

function StepCard({ step }: { step: StepRun }) {
  const tokens = (step.tokens_prompt ?? 0) + (step.tokens_completion ?? 0);
  return (
    <div className="zl-wf-step-card" aria-label={`Step run ${step.position + 1}`}>
      <div className="zl-wf-step-card-head">
        <span className="zl-wf-step-number">{step.position + 1}</span>
        <Badge variant={runVariant(step.status)}>{String(step.status ?? "")}</Badge>
        {typeof step.qa_score === "number" && (
          <Badge variant="accent">QA {step.qa_score.toFixed(1)}</Badge>
        )}
        {(step.attempt ?? 0) > 0 && <Badge>Attempt {(step.attempt ?? 0) + 1}</Badge>}
        <span className="zl-wf-step-card-meta">
          {tokens} tok · {step.model_used || "—"}
        </span>
      </div>
      {step.error_message && <p className="zl-wf-error">{step.error_message}</p>}
      {step.input && (
        <details>
          <summary>Input</summary>
          <pre>{step.input}</pre>
        </details>
      )}
      {step.output && (
        <details open>
          <summary>Output</summary>
          <pre>{step.output}</pre>
        </details>
      )}
    </div>
  );
}

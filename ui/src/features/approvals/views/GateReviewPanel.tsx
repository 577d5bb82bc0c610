import { useEffect, useState } from "react";
import { Badge, Button, Input, localDateTime } from "../../../components";
import { errorText } from "../../../platform/error-text";
import { approvals, type Delivery, type Gate, type Review } from "../api";
import {
  approvalOf,
  canRetryDelivery,
  channelsOf,
  currentOutput,
  rejectionOf,
  statusTone,
} from "../rules";
import { DeliveryBox } from "./DeliveryBox";
import { ReviewForm } from "./ReviewForm";

/** How long an approval's delivery outcome stays on screen before the list reloads. */
const DELIVERY_SHOWN_MS = 1500;

type Busy = "approve" | "reject" | "retry" | null;

interface Props {
  gate: Gate;
  /** A decision was made: the view reloads with nothing selected. */
  onDone(): void;
  /** The gate changed but stays selected: the list reloads around it. */
  onChanged(): void;
}

export function GateReviewPanel({ gate, onDone, onChanged }: Props) {
  const [text, setText] = useState(() => currentOutput(gate));
  const [note, setNote] = useState("");
  const [busy, setBusy] = useState<Busy>(null);
  const [error, setError] = useState("");
  const [delivery, setDelivery] = useState<Delivery | null>(gate.delivery);
  const [reviews, setReviews] = useState<Review[]>([]);
  const [approved, setApproved] = useState(false);
  const pending = gate.status === "pending";

  useEffect(() => {
    let live = true;
    approvals
      .reviews({ resourceType: gate.resource_type, resourceId: gate.resource_id })
      .then((list) => live && setReviews(list))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [gate.resource_type, gate.resource_id]);

  // The done signal waits so that the delivery outcome can be read.
  // Picking another gate before then still brings the list up to date.
  useEffect(() => {
    if (!approved) return;
    let done = false;
    const timer = setTimeout(() => {
      done = true;
      onDone();
    }, DELIVERY_SHOWN_MS);
    return () => {
      clearTimeout(timer);
      if (!done) onChanged();
    };
  }, [approved, onDone, onChanged]);

  const act = async (kind: Exclude<Busy, null>, action: () => Promise<void>) => {
    setBusy(kind);
    setError("");
    try {
      await action();
    } catch (failure) {
      setError(errorText(failure));
      setBusy(null);
    }
  };

  const approve = () =>
    act("approve", async () => {
      const reply = await approvals.approve(gate.id, approvalOf(gate, text, note));
      setDelivery(reply.delivery);
      setApproved(true);
    });

  const reject = () =>
    act("reject", async () => {
      await approvals.reject(gate.id, rejectionOf(note));
      onDone();
    });

  const retry = () =>
    act("retry", async () => {
      const reply = await approvals.retryDelivery(gate.id);
      setDelivery(reply.delivery);
      setBusy(null);
      onChanged();
    });

  const channels = channelsOf(gate.deliver_to);
  return (
    <article className="zl-qa-panel">
      <div className="zl-qa-panel-head">
        <Badge variant={statusTone(gate.status)}>{gate.status}</Badge>
        <span>Requested {localDateTime(gate.requested_at)}</span>
      </div>
      <h3 className="zl-qa-resource">
        {gate.resource_type} <code>{gate.resource_id}</code>
      </h3>
      {channels.length > 0 && (
        <p className="zl-qa-channels">
          Will deliver to:
          {channels.map((name) => (
            <Badge key={name} variant="info">
              {name}
            </Badge>
          ))}
        </p>
      )}
      <p className="zl-qa-label">Output</p>
      {pending ? (
        <>
          <p className="zl-page-line">
            Edit in place — your changes go out instead of the original.
          </p>
          <textarea
            aria-label="Output"
            className="zl-qa-output"
            rows={14}
            value={text}
            onChange={(e) => setText(e.target.value)}
          />
          <Input
            label="Note (optional)"
            placeholder="Why did you approve / reject?"
            value={note}
            onChange={(e) => setNote(e.target.value)}
          />
        </>
      ) : (
        <>
          <pre className="zl-qa-output">{currentOutput(gate)}</pre>
          {gate.review_note && <p className="zl-qa-note">Reviewer note: {gate.review_note}</p>}
        </>
      )}
      {error && <p className="zl-qa-error">{error}</p>}
      {delivery && <DeliveryBox delivery={delivery} />}
      {pending && (
        <div className="zl-qa-actions">
          <Button variant="primary" disabled={busy !== null} onClick={() => void approve()}>
            {busy === "approve" ? "Approving…" : "Approve"}
          </Button>
          <Button variant="ghost" disabled={busy !== null} onClick={() => void reject()}>
            {busy === "reject" ? "Rejecting…" : "Reject"}
          </Button>
        </div>
      )}
      {!pending && canRetryDelivery({ ...gate, delivery }) && (
        <div className="zl-qa-actions">
          <Button variant="secondary" disabled={busy !== null} onClick={() => void retry()}>
            {busy === "retry" ? "Retrying…" : "Retry delivery"}
          </Button>
        </div>
      )}
      <ReviewForm
        gate={gate}
        reviews={reviews}
        onRecorded={(review) => setReviews((list) => [review, ...list])}
      />
    </article>
  );
}

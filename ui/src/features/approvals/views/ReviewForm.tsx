import { useState } from "react";
import { Button, useAction, useFlash } from "../../../components";
import { approvals, type Gate, type Review } from "../api";
import { priorCount, recordedReview, reviewRequest, SCORES, startingScores } from "../rules";
import { PriorReviews } from "./PriorReviews";

interface Props {
  gate: Gate;
  reviews: Review[];
  onRecorded(review: Review): void;
}

/** The scored review of a gate's resource, always at gate level 3. */
export function ReviewForm({ gate, reviews, onRecorded }: Props) {
  const [scores, setScores] = useState(startingScores);
  const [notes, setNotes] = useState("");
  const [recorded, flashRecorded] = useFlash(1500);
  const submit = useAction();

  const send = () =>
    submit.run(async () => {
      const request = reviewRequest(gate, scores, notes);
      const reply = await approvals.submitReview(request);
      onRecorded(recordedReview(request, reply, new Date()));
      flashRecorded();
      setNotes("");
    });

  return (
    <section className="zl-qa-review" aria-label="Scored review">
      <div className="zl-qa-review-head">
        <div>
          <h4>Scored review (Gate 3)</h4>
          <p className="zl-page-line">
            Rate accuracy, relevance, format, actionability, and tone (1–5). Feeds the rolling QA
            scorecard.
          </p>
        </div>
        {reviews.length > 0 && <span className="zl-page-line">{priorCount(reviews.length)}</span>}
      </div>
      <div className="zl-qa-scores">
        {SCORES.map(({ key, label }) => (
          <label key={key} className="zl-qa-score">
            {label}
            <input
              type="range"
              min={1}
              max={5}
              step={1}
              value={scores[key]}
              onChange={(e) => setScores({ ...scores, [key]: Number(e.target.value) })}
            />
            <span>{scores[key]}</span>
          </label>
        ))}
      </div>
      <textarea
        className="zl-qa-notes"
        rows={2}
        aria-label="Notes"
        placeholder="Notes (what would you change? what went well?)"
        value={notes}
        onChange={(e) => setNotes(e.target.value)}
      />
      <div className="zl-qa-actions">
        <Button size="sm" disabled={submit.busy} onClick={() => void send()}>
          {submit.busy ? "Submitting…" : "Submit review"}
        </Button>
        {recorded && <span className="zl-qa-success">Recorded</span>}
        {submit.error && <span className="zl-qa-error">{submit.error}</span>}
      </div>
      <PriorReviews reviews={reviews} />
    </section>
  );
}

import { Badge, localDate } from "../../../components";
import type { Review } from "../api";
import { scoreLine } from "../rules";

const LISTED = 5;

export function PriorReviews({ reviews }: { reviews: Review[] }) {
  if (reviews.length === 0) return null;
  return (
    <ul className="zl-qa-prior">
      {reviews.slice(0, LISTED).map((review) => (
        <li key={review.id}>
          <span>{localDate(review.created_at)}</span>
          <Badge>L{review.gate_level}</Badge>
          <code>{scoreLine(review)}</code>
          {review.overall != null && <span>Σ {review.overall.toFixed(2)}</span>}
          {review.flagged === 1 && <Badge variant="warning">flagged</Badge>}
          {review.notes && <span className="zl-qa-prior-notes">· {review.notes}</span>}
        </li>
      ))}
    </ul>
  );
}

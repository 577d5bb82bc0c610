import { expect, test } from "vitest";
import type { Gate, Metrics, Review } from "./api";
import {
  approvalOf,
  canRetryDelivery,
  channelsOf,
  metricTexts,
  recordedReview,
  reviewRequest,
  scoreLine,
  startingScores,
  statusTone,
} from "./rules";

const gate = (over: Partial<Gate> = {}): Gate => ({
  id: "g1",
  status: "pending",
  resource_type: "automation_run",
  resource_id: "r1",
  requested_at: "2025-01-01T00:00:00.000Z",
  output_preview: "Produced",
  edited_output: null,
  deliver_to: null,
  review_note: null,
  delivery: null,
  ...over,
});

test.each([
  ["untouched text sends no edit", gate(), "Produced", "", {}],
  ["text as produced and a note of spaces send nothing", gate(), "Produced", "   ", {}],
  [
    "a changed text is sent, the note trimmed",
    gate(),
    "Better",
    "  ok ",
    { note: "ok", editedOutput: "Better" },
  ],
  [
    "an earlier edit approved as it stands is sent",
    gate({ edited_output: "Earlier" }),
    "Earlier",
    "",
    { editedOutput: "Earlier" },
  ],
])("approval: %s", (_name, g, text, note, body) => {
  expect(approvalOf(g, text, note)).toEqual(body);
});

test.each([
  [null, []],
  ["{}", []],
  ["not json", []],
  ["[1,2]", []],
  ['{"Client hook":{},"Ops mail":{}}', ["Client hook", "Ops mail"]],
])("channels of %s", (text, names) => {
  expect(channelsOf(text)).toEqual(names);
});

test.each([
  ["approved", "success"],
  ["rejected", "danger"],
  ["pending", "warning"],
  ["expired", "default"],
])("status %s has the %s tone", (status, tone) => {
  expect(statusTone(status)).toBe(tone);
});

test.each([
  [
    { pending: 3, approvalRateNoEdit: 0.456 },
    4.125,
    { pending: "3", average: "4.13", rate: "46%" },
  ],
  [{ pending: 0, approvalRateNoEdit: null }, null, { pending: "0", average: "—", rate: "—" }],
  [{ pending: 1, approvalRateNoEdit: 0 }, 1, { pending: "1", average: "1.00", rate: "0%" }],
])("metrics %o, average %s", (gates, average, texts) => {
  const metrics: Metrics = { gates, reviews: { avg_overall: average } };
  expect(metricTexts(metrics)).toEqual(texts);
});

test("a recorded review is built from what was sent and the Gateway's figures", () => {
  const sent = reviewRequest(gate(), { ...startingScores(), tone: 1 }, "  ");
  expect(sent).toEqual({
    resourceType: "automation_run",
    resourceId: "r1",
    gateLevel: 3,
    accuracy: 5,
    relevance: 4,
    formatCompliance: 5,
    actionability: 4,
    tone: 1,
  });
  const review = recordedReview(
    sent,
    { id: "v1", overall: 3.8, flagged: true },
    new Date("2025-02-03T04:05:06.007Z"),
  );
  expect(review).toMatchObject({
    id: "v1",
    reviewer_user_id: null,
    gate_level: 3,
    format_compliance: 5,
    actionability: 4,
    flagged: 1,
    notes: null,
    created_at: "2025-02-03T04:05:06.007Z",
  });
  expect(scoreLine(review)).toBe("a5·r4·f5·x4·t1");
  expect(scoreLine({ ...review, relevance: null } as Review)).toBe("a5·r-·f5·x4·t1");
});

test.each([
  ["approved with a failure", "approved", [{ channel: "hook", error: "HTTP 500" }], true],
  ["approved, all delivered", "approved", [], false],
  ["rejected", "rejected", [{ channel: "hook", error: "x" }], false],
])("retry offered: %s", (_name, status, failed, offered) => {
  expect(canRetryDelivery(gate({ status, delivery: { succeeded: [], failed } }))).toBe(offered);
});

// The Approvals view against a real HTTP server standing in for the Gateway's
// QA routes: what each control sends and what the view shows of the replies.
import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, afterEach, beforeAll, beforeEach, expect, test } from "vitest";
import { setGatewayConnection } from "../../../platform/gateway/client";
import {
  json,
  startTestServer,
  type RecordedRequest,
  type TestServer,
} from "../../../platform/testing/http-server";
import { ApprovalsView } from "./ApprovalsView";

const gate = (id: string, over: Record<string, unknown> = {}) => ({
  id,
  status: "pending",
  resource_type: "automation_run",
  resource_id: `${id}-0123456789abcdef`,
  requested_at: "2025-01-01T10:00:00.000Z",
  output_preview: `Draft ${id}`,
  edited_output: null,
  deliver_to: '{"Client hook":{"type":"webhook"},"Ops mail":{"type":"email"}}',
  review_note: null,
  ...over,
});

const review = (n: number) => ({
  id: `v${n}`,
  resource_type: "automation_run",
  resource_id: "g1-0123456789abcdef",
  reviewer_user_id: "u1",
  gate_level: 3,
  accuracy: 4,
  relevance: null,
  format_compliance: 5,
  actionability: 3,
  tone: 5,
  overall: 4.25,
  flagged: n === 1 ? 1 : 0,
  notes: n === 1 ? "tighten the intro" : null,
  created_at: "2025-01-02T10:00:00.000Z",
});

let server: TestServer;
let gates: Record<string, ReturnType<typeof gate>[]>;
let routes: Record<string, (req: RecordedRequest) => [number, unknown]>;

beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
  gates = { pending: [gate("g1"), gate("g2")], approved: [], rejected: [] };
  routes = {
    "GET /qa/metrics": () => [
      200,
      {
        data: { gates: { pending: 2, approvalRateNoEdit: 0.456 }, reviews: { avg_overall: null } },
      },
    ],
    "GET /qa/reviews": () => [200, { data: [] }],
  };
  server.handle((req, res) => {
    const [path, query] = req.url.split("?");
    const key = `${req.method} ${path}`;
    if (key === "GET /qa/gates")
      return json(res, 200, { data: gates[new URLSearchParams(query).get("status") ?? ""] });
    const route = routes[key];
    if (!route) return json(res, 404, { error: "no route" });
    const [status, body] = route(req);
    json(res, status, body);
  });
  setGatewayConnection({ baseUrl: server.url, apiKey: "k1" });
});
afterEach(cleanup);

const sent = (key: string) => {
  const request = server.requests.find((r) => `${r.method} ${r.url}` === key);
  return request && JSON.parse(request.body || "null");
};

test("approving an edited gate sends the edit and trimmed note, shows the delivery, then reloads with nothing selected", async () => {
  const user = userEvent.setup();
  routes["POST /qa/gates/g1/approve"] = () => {
    gates.pending = [gate("g2")];
    return [
      200,
      {
        data: {
          ...gate("g1", { status: "approved" }),
          delivery: {
            succeeded: ["Client hook"],
            failed: [{ channel: "Ops mail", error: "relay refused" }],
          },
        },
      },
    ];
  };
  render(<ApprovalsView />);

  const output = await screen.findByRole("textbox", { name: "Output" });
  expect(output).toHaveProperty("value", "Draft g1");
  expect(screen.getByText("46%")).toBeTruthy();
  const channels = screen.getByText("Will deliver to:");
  expect(
    within(channels)
      .getAllByText(/Client hook|Ops mail/)
      .map((b) => b.textContent),
  ).toEqual(["Client hook", "Ops mail"]);

  await user.clear(output);
  await user.type(output, "Final text");
  await user.type(screen.getByPlaceholderText("Why did you approve / reject?"), "  looks good ");
  await user.click(screen.getByRole("button", { name: "Approve" }));

  expect(await screen.findByText("✓ Client hook")).toBeTruthy();
  expect(screen.getByText("✗ Ops mail: relay refused")).toBeTruthy();
  expect(screen.getByRole("button", { name: "Approving…" })).toHaveProperty("disabled", true);
  expect(screen.getByRole("button", { name: "Reject" })).toHaveProperty("disabled", true);
  expect(sent("POST /qa/gates/g1/approve")).toEqual({
    note: "looks good",
    editedOutput: "Final text",
  });

  expect(
    await screen.findByText("Select a gate to review.", undefined, { timeout: 3000 }),
  ).toBeTruthy();
  expect(screen.queryByText("✓ Client hook")).toBeNull();
  expect(await screen.findByText("automation_run · g2-012345678")).toBeTruthy();
});

test("picking another gate right after an approval keeps that pick and still reloads the list", async () => {
  const user = userEvent.setup();
  routes["POST /qa/gates/g1/approve"] = () => {
    gates.pending = [gate("g2")];
    return [200, { data: { ...gate("g1", { status: "approved" }), delivery: null } }];
  };
  render(<ApprovalsView />);
  await screen.findByRole("textbox", { name: "Output" });
  await user.click(screen.getByRole("button", { name: "Approve" }));
  await user.click(screen.getByText("automation_run · g2-012345678"));

  await expect.poll(() => screen.queryByText("automation_run · g1-012345678")).toBeNull();
  expect(screen.getByRole("textbox", { name: "Output" })).toHaveProperty("value", "Draft g2");
});

test("a refused decision shows the Gateway's message and keeps the form usable", async () => {
  const user = userEvent.setup();
  routes["POST /qa/gates/g1/reject"] = () => [409, "This gate has been decided already"];
  routes["GET /qa/metrics"] = () => [500, {}];
  render(<ApprovalsView />);
  await screen.findByRole("textbox", { name: "Output" });
  expect(screen.queryByText("Pending")).toBeNull();

  await user.click(screen.getByRole("button", { name: "Reject" }));
  expect(await screen.findByText(/^API Error 409: .*decided already/)).toBeTruthy();
  expect(sent("POST /qa/gates/g1/reject")).toEqual({});
  expect(screen.getByRole("button", { name: "Approve" })).toHaveProperty("disabled", false);
  expect(screen.getByRole("textbox", { name: "Output" })).toHaveProperty("value", "Draft g1");
});

test("filters: empty lists say so, and an approved gate whose delivery failed can be retried", async () => {
  const user = userEvent.setup();
  gates.pending = [];
  gates.approved = [
    gate("g3", {
      status: "approved",
      edited_output: "Sent text",
      review_note: "fine",
      delivery: { succeeded: [], failed: [{ channel: "Client hook", error: "HTTP 500" }] },
    }),
  ];
  routes["POST /qa/gates/g3/retry-delivery"] = () => [
    200,
    { data: { delivery: { succeeded: ["Client hook"], failed: [] } } },
  ];
  render(<ApprovalsView />);
  expect(await screen.findByText("No pending gates")).toBeTruthy();
  expect(screen.getByText("Nothing is waiting on you right now.")).toBeTruthy();

  await user.click(screen.getByRole("button", { name: "rejected" }));
  expect(await screen.findByText("No rejected gates")).toBeTruthy();
  expect(screen.queryByText("Nothing is waiting on you right now.")).toBeNull();

  await user.click(screen.getByRole("button", { name: "approved" }));
  expect(await screen.findByText("Sent text")).toBeTruthy();
  expect(screen.getByText("Reviewer note: fine")).toBeTruthy();
  expect(screen.queryByRole("button", { name: "Approve" })).toBeNull();
  expect(screen.getByText("✗ Client hook: HTTP 500")).toBeTruthy();

  await user.click(screen.getByRole("button", { name: "Retry delivery" }));
  expect(await screen.findByText("✓ Client hook")).toBeTruthy();
  expect(screen.queryByRole("button", { name: "Retry delivery" })).toBeNull();
});

test("the scored review lists five of its prior reviews, counts all, and puts a new one first", async () => {
  const user = userEvent.setup();
  const prior = [1, 2, 3, 4, 5, 6].map(review);
  routes["GET /qa/reviews"] = () => [200, { data: prior }];
  let refuse = true;
  routes["POST /qa/reviews"] = () =>
    refuse ? [400, "nope"] : [201, { data: { id: "v9", overall: 2.2, flagged: true } }];
  render(<ApprovalsView />);

  expect(await screen.findByText("6 prior reviews")).toBeTruthy();
  expect(screen.getAllByText("a4·r-·f5·x3·t5")).toHaveLength(5);
  expect(screen.getByText("· tighten the intro")).toBeTruthy();
  expect(server.requests.find((r) => r.url.startsWith("/qa/reviews"))?.url).toBe(
    "/qa/reviews?resourceType=automation_run&resourceId=g1-0123456789abcdef",
  );

  const notes = screen.getByPlaceholderText("Notes (what would you change? what went well?)");
  await user.type(notes, " too long ");
  await user.click(screen.getByRole("button", { name: "Submit review" }));
  expect(await screen.findByText(/^API Error 400: .*nope/)).toBeTruthy();
  expect(notes).toHaveProperty("value", " too long ");

  refuse = false;
  await user.click(screen.getByRole("button", { name: "Submit review" }));
  expect(await screen.findByText("Recorded")).toBeTruthy();
  expect(screen.getByText("7 prior reviews")).toBeTruthy();
  expect(notes).toHaveProperty("value", "");
  const lines = screen.getAllByText(/^a\d/).map((line) => line.textContent);
  expect(lines[0]).toBe("a5·r4·f5·x4·t5");
  expect(screen.getByText("Σ 2.20")).toBeTruthy();
  expect(JSON.parse(server.requests.filter((r) => r.method === "POST").at(-1)?.body ?? "")).toEqual(
    {
      resourceType: "automation_run",
      resourceId: "g1-0123456789abcdef",
      gateLevel: 3,
      accuracy: 5,
      relevance: 4,
      formatCompliance: 5,
      actionability: 4,
      tone: 5,
      notes: "too long",
    },
  );
});

import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, afterEach, beforeAll, beforeEach, expect, test } from "vitest";
import { setGatewayConnection } from "../../../platform/gateway/client";
import { json, startTestServer, type TestServer } from "../../../platform/testing/http-server";
import { MemoryView } from "./MemoryView";

let server: TestServer;
beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.close());

const entry = {
  id: "m1",
  scope: "team",
  scope_ref: null,
  title: "Stand-up",
  summary: "Daily at 9",
  importance: 3,
  tags: "not json",
  source: "manual",
  updated_at: "2025-01-05T09:00:00.000Z",
};

beforeEach(() => {
  server.requests.length = 0;
  server.handle((req, res) => {
    if (req.method === "GET" && req.url.startsWith("/memory/m1"))
      return json(res, 200, { data: entry });
    if (req.method === "GET") return json(res, 200, { data: [entry] });
    json(res, 200, { data: {} });
  });
  setGatewayConnection({ baseUrl: server.url, apiKey: "k1" });
});
afterEach(cleanup);

const lists = () =>
  server.requests.filter((r) => r.method === "GET" && r.url.startsWith("/memory?"));

test("typing a word quickly sends one list request carrying the whole word; spaces alone are not sent", async () => {
  const user = userEvent.setup();
  render(<MemoryView />);
  await waitFor(() => expect(lists()).toHaveLength(1));
  expect(lists()[0].url).toBe("/memory?limit=200");

  await user.type(screen.getByPlaceholderText("Search title + summary…"), "renewal");
  await waitFor(() => expect(lists()).toHaveLength(2));
  await new Promise((r) => setTimeout(r, 400));
  expect(lists().map((r) => r.url)).toEqual([
    "/memory?limit=200",
    "/memory?search=renewal&limit=200",
  ]);

  await user.clear(screen.getByPlaceholderText("Search title + summary…"));
  await user.type(screen.getByPlaceholderText("Search title + summary…"), "   ");
  await waitFor(() => expect(lists().at(-1)?.url).toBe("/memory?limit=200"));
});

test("an entry with unparsable tags edits to an empty tag list; saving sends trimmed pieces and keeps a blank title", async () => {
  const user = userEvent.setup();
  render(<MemoryView />);
  await user.click(await screen.findByRole("button", { name: /Stand-up/ }));
  const tags = screen.getByLabelText("Tags") as HTMLInputElement;
  expect(tags.value).toBe("");
  await user.type(tags, " a ,, b ,");
  await user.clear(screen.getByLabelText("Entry title"));
  await user.type(screen.getByLabelText("Entry title"), "   ");
  await user.click(screen.getByRole("button", { name: "Save" }));
  expect(await screen.findByText("Saved")).toBeTruthy();
  const put = server.requests.find((r) => r.method === "PUT");
  expect(put?.url).toBe("/memory/m1");
  expect(JSON.parse(put?.body ?? "")).toEqual({
    title: "Stand-up",
    summary: "Daily at 9",
    importance: 3,
    tags: ["a", "b"],
  });
});

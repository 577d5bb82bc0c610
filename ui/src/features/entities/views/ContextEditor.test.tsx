import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, afterEach, beforeAll, beforeEach, expect, test } from "vitest";
import { setGatewayConnection } from "../../../platform/gateway/client";
import { json, startTestServer, type TestServer } from "../../../platform/testing/http-server";
import { ContextEditor } from "./ContextEditor";

let server: TestServer;
beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
  server.handle((req, res) => {
    if (req.method === "PUT") return json(res, 200, { data: {} });
    if (req.url === "/context/entity/e1")
      return json(res, 200, { data: { overview: "Acme", history: 7 } });
    json(res, 500, {});
  });
  setGatewayConnection({ baseUrl: server.url, apiKey: "k1" });
});
afterEach(cleanup);

const box = (label: string) => screen.getByLabelText(label, { exact: false });

test("the layer follows the entity: its texts load, save to that entity, and a failed load leaves them empty", async () => {
  const user = userEvent.setup();
  const view = render(<ContextEditor entityId="e1" />);
  await user.type(await screen.findByLabelText("Preferences", { exact: false }), "terse");
  expect(box("Overview")).toHaveProperty("value", "Acme");
  await user.click(screen.getByRole("button", { name: "Save context" }));
  expect(await screen.findByText("Saved")).toBeTruthy();
  const put = server.requests.find((r) => r.method === "PUT");
  expect(put?.url).toBe("/context/entity/e1");
  // A value that is not text loads as an empty box and goes back as empty text.
  expect(JSON.parse(put?.body ?? "null")).toEqual({
    overview: "Acme",
    preferences: "terse",
    history: "",
  });

  view.rerender(<ContextEditor entityId="e2" />);
  await waitFor(() => expect(box("Overview")).toHaveProperty("value", ""));
  expect(box("Preferences")).toHaveProperty("value", "");
});

import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, afterEach, beforeAll, beforeEach, expect, test, vi } from "vitest";
import { setGatewayConnection } from "../../../platform/gateway/client";
import { json, startTestServer, type TestServer } from "../../../platform/testing/http-server";
import { NewTypeForm } from "./NewTypeForm";

let server: TestServer;
beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
  setGatewayConnection({ baseUrl: server.url, apiKey: "k1" });
});
afterEach(cleanup);

async function fill(labels: Record<string, string>) {
  const user = userEvent.setup();
  const onCreated = vi.fn();
  render(<NewTypeForm onCancel={() => {}} onCreated={onCreated} />);
  for (const [label, text] of Object.entries(labels))
    await user.type(screen.getByLabelText(label), text);
  await user.click(screen.getByRole("button", { name: "Create type" }));
  return onCreated;
}

test("a type without its plural label is refused before any request", async () => {
  const onCreated = await fill({ "Type slug": "client", "Singular label": "Client" });
  expect(screen.getByText("Slug, label singular, and label plural are required.")).toBeTruthy();
  expect(server.requests).toHaveLength(0);
  expect(onCreated).not.toHaveBeenCalled();
});

test("a refused type shows the Gateway's reason and the form can be sent again", async () => {
  server.handle((_req, res) => json(res, 409, { error: "slug taken" }));
  const onCreated = await fill({
    "Type slug": "client",
    "Singular label": "C",
    "Plural label": "Cs",
  });
  expect(await screen.findByText(/slug taken/)).toBeTruthy();
  expect(screen.getByRole("button", { name: "Create type" })).toHaveProperty("disabled", false);
  expect(onCreated).not.toHaveBeenCalled();
});

test("a created type is sent trimmed and reported", async () => {
  server.handle((_req, res) => json(res, 200, { data: {} }));
  const onCreated = await fill({
    "Type slug": " client ",
    "Singular label": "C",
    "Plural label": "Cs",
  });
  await waitFor(() => expect(onCreated).toHaveBeenCalledOnce());
  const sent = JSON.parse(server.requests[0]?.body ?? "null");
  expect(sent).toMatchObject({ slug: "client", labelSingular: "C", labelPlural: "Cs" });
});

import { cleanup, render, screen, within } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, expect, test, vi } from "vitest";
import { setGatewayConnection } from "../../../platform/gateway/client";
import { json, startTestServer, type TestServer } from "../../../platform/testing/http-server";
import { createChatStore } from "../chat-store";
import { useRoutedModels } from "../routed-models";
import { appChatServices, ChatServicesContext } from "../services";
import { NOT_ROUTED, ModelPicker } from "./ModelPicker";

let server: TestServer;
beforeAll(async () => {
  server = await startTestServer();
  setGatewayConnection({ baseUrl: server.url, apiKey: "k" });
});
afterAll(() => server.close());
afterEach(() => {
  cleanup();
  useRoutedModels.setState({ routing: null });
  vi.restoreAllMocks();
});

function openPicker() {
  const services = { ...appChatServices, store: createChatStore() };
  render(
    <ChatServicesContext.Provider value={services}>
      <ModelPicker onClose={() => {}} />
    </ChatServicesContext.Provider>,
  );
  return within(screen.getByRole("group", { name: "Model" }));
}

const enabled = (group: ReturnType<typeof openPicker>) =>
  group
    .getAllByRole("button")
    .filter((b) => !(b as HTMLButtonElement).disabled)
    .map((b) => b.textContent);

test.each<[string, unknown, string[]]>([
  [
    "exact ids and prefixes",
    { data: [{ id: "llama3.3:cloud" }], routing: { prefixes: ["claude-"], any: false } },
    ["Claude Sonnet 4.6 Anthropic", "Claude Haiku 4.5 Anthropic", "Llama 3.3 Ollama"],
  ],
  [
    "a plain OpenAI list",
    { object: "list", data: [{ id: "qwen3:cloud", object: "model" }] },
    ["Qwen 3 Ollama"],
  ],
])("models the Gateway does not route are marked unavailable: %s", async (_n, reply, routed) => {
  server.handle((req, res) => json(res, req.url === "/v1/models" ? 200 : 404, reply));
  const group = openPicker();
  await vi.waitFor(() => expect(enabled(group)).toEqual(routed));
  const off = group.getByRole("button", { name: /DeepSeek R1/ });
  expect(off.title).toBe(NOT_ROUTED);
  expect(off.textContent).toContain("unavailable");
});

test.each<[string, (res: Parameters<Parameters<TestServer["handle"]>[0]>[1]) => void]>([
  ["a refusal", (res) => json(res, 404, { error: "no" })],
  ["a reply of another shape", (res) => json(res, 200, { data: "everything" })],
])("the picker offers every model when the Gateway cannot say (%s)", async (_n, reply) => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  server.handle((_req, res) => reply(res));
  const group = openPicker();
  await vi.waitFor(() => expect(console.warn).toHaveBeenCalled());
  expect(enabled(group)).toHaveLength(7);
});

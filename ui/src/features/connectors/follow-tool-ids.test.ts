import { afterEach, expect, test, vi } from "vitest";
import { setGatewayConnection } from "../../platform/gateway/client";
import { startRoutedGateway } from "../../platform/testing/routed-gateway";
import { useTools } from "../tools";
import { readConnection, writeConnection } from "./connection-store";
import { followToolIds } from "./follow-tool-ids";

let gateway: Awaited<ReturnType<typeof startRoutedGateway>> | undefined;
afterEach(() => gateway?.close());

test("a connection filed under a new tool's temporary id moves to the Gateway's id", async () => {
  gateway = await startRoutedGateway({ "POST /tools": { data: { id: "gw-tool" } } });
  setGatewayConnection({ baseUrl: gateway.url, apiKey: "k" });
  const stop = followToolIds();
  const tool = useTools.getState().create({
    name: "Files",
    toolType: "mcp_stdio",
    color: "#6B7280",
    letter: "F",
    connected: true,
  });
  await writeConnection(tool.id, { name: "Files", serverUrl: "node fs.js", apiKey: "key-1234" });

  await vi.waitFor(async () =>
    expect(await readConnection("gw-tool")).toMatchObject({
      serverUrl: "node fs.js",
      apiKey: "key-1234",
    }),
  );
  expect(await readConnection(tool.id)).toBeNull();
  stop();
});

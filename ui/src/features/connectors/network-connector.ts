// Saving a network connector. The Gateway reaches the server, so it holds
// what that takes: the URL in the tool record's config and the key in its
// secret store. This machine keeps only what the views show (the URL and
// the discovered tool names), never the key: nothing would read it here,
// and no Gateway endpoint hands it back.
import { acknowledgedId } from "../../records/acknowledged";
import { useTools, type Tool } from "../tools";
import { mcp, type McpApi } from "./api";
import { connectionStore, type ConnectionStore } from "./connection-store";
import { failureText } from "./gateway-mcp-client";
import { kindColor, NETWORK_KIND } from "./kinds";
import { mcpManager, type McpManager } from "./mcp-manager";
import { toolRecordFor } from "./tool-record";

export interface NetworkConnectorValues {
  name: string;
  serverUrl: string;
  /** Empty: the Gateway is to hold no key. */
  apiKey: string;
  discoveredTools: string[];
}

/** The record a previous try made, if any; a React ref serves. */
export interface PendingRecord {
  current: string | null;
}

export interface NetworkConnectorDeps {
  api: Pick<McpApi, "setKey" | "deleteKey">;
  connections: Pick<ConnectionStore, "writeConnection">;
  manager: Pick<McpManager, "startServer">;
}

const defaults: NetworkConnectorDeps = {
  api: mcp,
  connections: connectionStore,
  manager: mcpManager,
};

// The slug as the Gateway's catalogue writes it.
const SERVER_URL = /^(https?:\/\/[^\s/?#]+\S*|api-template:[a-z0-9][a-z0-9-]*)$/i;

/** An http(s) URL, or "api-template:<slug>" naming a Gateway catalogue entry. */
export function isServerUrl(text: string): boolean {
  return SERVER_URL.test(text.trim());
}

/** Runs `step`; its failure is rethrown as "<what>: <the reason>". */
async function step<T>(what: string, run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (error) {
    throw new Error(`${what}: ${failureText(error)}`, { cause: error });
  }
}

/**
 * Creates the connector (or updates the one `pending` names), waits until
 * the Gateway holds its record, files or removes its key there, then
 * records the connection here and starts it so that the model is offered
 * its tools at once. Rejects naming the step that failed; the
 * record stays, and `pending` names it for the next try.
 */
export async function saveNetworkConnector(
  values: NetworkConnectorValues,
  pending: PendingRecord,
  deps: NetworkConnectorDeps = defaults,
): Promise<Tool> {
  const previousId = pending.current;
  const name = values.name.trim();
  const serverUrl = values.serverUrl.trim();
  const apiKey = values.apiKey.trim();
  const tool = toolRecordFor(
    {
      name,
      toolType: NETWORK_KIND,
      color: kindColor(NETWORK_KIND),
      letter: name.charAt(0).toUpperCase(),
      connected: true,
      serverUrl,
    },
    previousId,
  );
  pending.current = tool.id;
  const id = await step("Could not save the connector on the Gateway", () =>
    acknowledgedId(useTools, tool.id),
  );
  // A new connector has no key to remove; one saved before may have.
  if (apiKey || previousId !== null) {
    await step("Could not store the API key on the Gateway", () =>
      apiKey ? deps.api.setKey(id, apiKey) : deps.api.deleteKey(id),
    );
    useTools.getState().update(id, { hasKey: apiKey !== "" });
  }
  await step("Could not store the connection settings", () =>
    deps.connections.writeConnection(id, {
      name,
      type: NETWORK_KIND,
      serverUrl,
      mcpTools: values.discoveredTools,
    }),
  );
  deps.manager.startServer(id).catch((error: unknown) => {
    console.warn("[connectors] network connector did not start:", failureText(error));
  });
  return { ...tool, id };
}

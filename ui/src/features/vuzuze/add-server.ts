// Adding a catalogue server: the tool record, its connection record on this
// machine (or, for a network server, its key on the Gateway), and the
// Gateway told of the install.
import { GATEWAY_TOOL_COLOR, useTools, type Tool } from "../tools";
import {
  isNetworkKind,
  saveNetworkConnector,
  writeConnection,
  type CatalogueEntry,
  type ConnectorSaveValues,
  type PendingRecord,
} from "../connectors";
import { marketplace } from "./api";
import { credentialsMap } from "./credentials";

/**
 * Creates the tool and writes its connection (the secrets go to protected
 * storage; a network server's key to the Gateway, through `pending` so that
 * a retry reuses the record). The install request is sent without waiting,
 * and its failure leaves the local tool in place.
 */
export async function addCatalogueServer(
  entry: CatalogueEntry,
  values: ConnectorSaveValues,
  pending: PendingRecord = { current: null },
): Promise<Tool> {
  if (isNetworkKind(entry.type)) {
    const tool = await saveNetworkConnector(
      {
        name: entry.name,
        serverUrl: values.serverUrl,
        apiKey: values.apiKey ?? "",
        discoveredTools: values.discoveredTools,
      },
      pending,
    );
    install(entry, values);
    return tool;
  }
  const tool = useTools.getState().create({
    name: entry.name,
    toolType: entry.type,
    color: GATEWAY_TOOL_COLOR,
    letter: entry.name.charAt(0),
    connected: true,
  });
  const secret = (entry.envVars ?? []).find((v) => v.secret);
  const written = writeConnection(tool.id, {
    name: entry.name,
    type: entry.type,
    serverUrl: values.serverUrl,
    apiKey: (secret && values.envVars[secret.name]) || "",
    envVars: values.envVars,
    mcpTools: values.discoveredTools,
  });
  install(entry, values);
  await written;
  return tool;
}

function install(entry: CatalogueEntry, values: ConnectorSaveValues): void {
  marketplace
    .install(entry.id, { name: entry.name, credentials: credentialsMap(entry, values.envVars) })
    .catch((error: unknown) =>
      console.warn("[marketplace] API install failed (local install still succeeded):", error),
    );
}

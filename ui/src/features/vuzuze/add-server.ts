// Adding a catalogue server: the tool record, its connection record on this
// machine, and the Gateway told of the install.
import { GATEWAY_TOOL_COLOR, useTools, type Tool } from "../tools";
import { writeConnection, type CatalogueEntry, type ConnectorSaveValues } from "../connectors";
import { marketplace } from "./api";
import { credentialsMap } from "./credentials";

/**
 * Creates the tool and writes its connection (the secrets go to protected
 * storage); the install request is sent without waiting, and its failure
 * leaves the local tool in place.
 */
export async function addCatalogueServer(
  entry: CatalogueEntry,
  values: ConnectorSaveValues,
): Promise<Tool> {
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
  marketplace
    .install(entry.id, { name: entry.name, credentials: credentialsMap(entry, values.envVars) })
    .catch((error: unknown) =>
      console.warn("[marketplace] API install failed (local install still succeeded):", error),
    );
  await written;
  return tool;
}

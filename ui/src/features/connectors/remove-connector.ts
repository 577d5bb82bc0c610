// Removing a connector from either view. The tools store's remove only drops
// the record; a user who removes a connector also expects its server to stop
// (its tools no longer offered to the model) and its key to be forgotten.
import { useTools } from "../tools";
import { connectionStore, type ConnectionStore } from "./connection-store";
import { mcpManager, type McpManager } from "./mcp-manager";

export function removeConnector(
  id: string,
  manager: Pick<McpManager, "stopServer"> = mcpManager,
  connections: Pick<ConnectionStore, "deleteConnection"> = connectionStore,
): Promise<void> {
  useTools.getState().remove(id);
  return Promise.all([manager.stopServer(id), connections.deleteConnection(id)]).then(
    () => undefined,
    (error: unknown) => {
      console.warn(
        "[connections] removal incomplete:",
        error instanceof Error ? error.message : error,
      );
    },
  );
}

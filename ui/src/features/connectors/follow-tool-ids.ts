// A connector's connection is filed under its tool's id, which starts
// temporary; when the tools store learns the Gateway's id the connection moves.
import { useTools } from "../tools";
import { connectionStore, type ConnectionStore } from "./connection-store";

/** Keeps connections under their tool's current id. Returns an unsubscribe. */
export function followToolIds(
  connections: Pick<ConnectionStore, "moveConnection"> = connectionStore,
): () => void {
  return useTools.onIdReplaced((temporaryId, gatewayId) => {
    connections
      .moveConnection(temporaryId, gatewayId)
      .catch((error: unknown) => console.warn("[connections] connection move failed:", error));
  });
}

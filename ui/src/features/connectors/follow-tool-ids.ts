// A connector's connection is filed under its tool's id, which starts
// temporary; when the library learns the Gateway's id the connection moves.
import { onIdReplaced } from "../library";
import { connectionStore, type ConnectionStore } from "./connection-store";

/** Keeps connections under their tool's current id. Returns an unsubscribe. */
export function followToolIds(
  connections: Pick<ConnectionStore, "moveConnection"> = connectionStore,
): () => void {
  return onIdReplaced((kind, temporaryId, gatewayId) => {
    if (kind !== "tools") return;
    connections
      .moveConnection(temporaryId, gatewayId)
      .catch((error: unknown) => console.warn("[localData] connection move failed:", error));
  });
}

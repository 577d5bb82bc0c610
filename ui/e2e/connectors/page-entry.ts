// Loaded into the real host window by the connector flows: the interface's
// own client, manager and turn engine on the host's real bridge.
import { createChatStore } from "../../src/features/chat/chat-store";
import { createTurnEngine } from "../../src/features/chat/turn-engine";
import { createConnectionStore } from "../../src/features/connectors/connection-store";
import { bridgeProcessPort } from "../../src/features/connectors/mcp-client";
import { flushLocalSettings, initLocalSettings } from "../../src/platform/settings/local-settings";
import { createScenarios, memorySettings } from "./scenarios";

declare global {
  interface Window {
    __connectorsE2E?: unknown;
  }
}

const scenarios = createScenarios(bridgeProcessPort);
window.__connectorsE2E = {
  scenarios,
  createChatStore,
  createTurnEngine,
  memorySettings,
  // The real settings store and protected storage of the host.
  initLocalSettings,
  flushLocalSettings,
  createConnectionStore,
};

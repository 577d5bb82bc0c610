// Loaded into the real host window by the connector flows: the interface's
// own client, manager and turn engine on the host's real bridge.
import { createChatStore } from "../../src/chat/chat-store";
import { createTurnEngine } from "../../src/chat/turn-engine";
import { bridgeProcessPort } from "../../src/connectors/mcp-client";
import { createScenarios, memorySettings } from "./scenarios";

declare global {
  interface Window {
    __connectorsE2E?: unknown;
  }
}

const scenarios = createScenarios(bridgeProcessPort);
window.__connectorsE2E = { scenarios, createChatStore, createTurnEngine, memorySettings };

// The connectors: MCP servers behind the Gateway's tool records, with their views,
// started at sign-in and stopped when the document goes away.
import { Plug } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";
import { loadLibrary } from "../library";
import { useTools } from "../tools";
import { followToolIds } from "./follow-tool-ids";
import { mcpManager } from "./mcp-manager";
import { startConnectedServers, stopAllServers } from "./startup";

export { writeConnection } from "./connection-store";
export { isNetworkKind } from "./kinds";
export { mcpManager } from "./mcp-manager";
export { saveNetworkConnector, type PendingRecord } from "./network-connector";
export type { CatalogueEntry, CatalogueEnvVar, ConnectorSaveValues } from "./views/ConnectorDialog";

export function register(): void {
  followToolIds();
  registerFeature({
    nav: [
      {
        label: "Connectors",
        icon: Plug,
        section: lazyNamed(() => import("./views/ConnectorNavList"), "ConnectorNavList"),
      },
    ],
    views: { tools: lazyNamed(() => import("./views/ConnectorsView"), "ConnectorsView") },
    homeCards: [
      {
        title: "Connect tools",
        description: "Slack, Notion, Drive...",
        type: "tools",
        tabTitle: "Tools",
      },
    ],
    onSignedIn: () => {
      loadLibrary();
      // The cached list as it is now, before the library's hydrate has answered.
      startConnectedServers(mcpManager, useTools.getState().records);
    },
    onUnload: () => stopAllServers(mcpManager),
  });
}

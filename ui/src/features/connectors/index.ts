// The connectors feature: its views in the frame and its start-up duties.
import { onSignedIn, onUnload } from "../../app/lifecycle";
import { registerNavSection, registerView } from "../../app/registry";
// The library registers its own signed-in duty (the hydrate) first.
import { initLibraryStore, useLocalData } from "../library";
import { mcpManager } from "./mcp-manager";
import { startConnectedServers, stopAllServers } from "./startup";
import { ConnectorNavList } from "./views/ConnectorNavList";
import { ConnectorsView } from "./views/ConnectorsView";
import "./views/connectors.css";

export { mcpManager } from "./mcp-manager";
export {
  ConnectorDialog,
  type CatalogueEntry,
  type ConnectorSaveValues,
} from "./views/ConnectorDialog";

registerView("tools", ConnectorsView);
registerNavSection("tools", ConnectorNavList);

onSignedIn(() => {
  initLibraryStore();
  // The cached list as it is now, before the hydrate has answered.
  startConnectedServers(mcpManager, useLocalData.getState().tools);
});
onUnload(() => stopAllServers(mcpManager));

// The connector dialog, which the catalogue's view opens for an entry; kept
// apart from index.ts so that registering a feature loads no view.
export { ConnectorDialog } from "./views/ConnectorDialog";

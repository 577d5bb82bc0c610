// The Gateway's tool records, which the connectors feature shows and whose
// ids it follows; nothing of their own to register.
export { tools } from "./api";
export { GATEWAY_TOOL_COLOR, type NewTool, type Tool } from "./records";
export { createToolStore, useTools } from "./store";

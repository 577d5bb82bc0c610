// The Gateway's tool records, which the library keeps and the connectors
// feature shows; nothing of their own to register.
export { tools } from "./api";

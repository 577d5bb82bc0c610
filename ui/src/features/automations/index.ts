// Automations: the library keeps the records; no view yet, so nothing registers.
export { automations, executions, type ExecutionRow } from "./api";

// The editor parts the automations' views share with the assistants' own,
// kept apart from index.ts so that registering a feature loads no view.
export { EditorNavList } from "./views/EditorNavList";
export { useRunNow } from "./views/use-run-now";
export {
  Card as EditorCard,
  EditorHeader,
  RunDot,
  RunResultCard,
  ToolToggles,
  toggled,
} from "./views/parts";

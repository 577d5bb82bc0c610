// The context editor the workspace's settings card embeds; kept apart from
// index.ts so that registering a feature loads no view.
export { ContextAreas } from "./views/ContextAreas";
export { useContextLayer, type ContextTexts } from "./views/use-context-layer";

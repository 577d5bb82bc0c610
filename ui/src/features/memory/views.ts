// The memory list an entity's page embeds; kept apart from index.ts so that
// registering a feature loads no view.
export { EntityMemoryList } from "./views/EntityMemoryList";

import { useRegistry } from "./registry";

// Every feature, in order: the navigation, the menus' feature entries, the
// Home cards and the signed-in duties follow this list (the library first, so
// its hydrate starts before the connectors read its cached list). Adding an
// area is one line here. Modules load only when registered, after the
// settings snapshot: some stores read their keys when their module loads.
const FEATURES: (() => Promise<{ register(): void }>)[] = [
  () => import("../features/library"),
  () => import("../features/workspace"),
  () => import("../features/inbox"),
  () => import("../features/chat"),
  () => import("../features/entities"),
  () => import("../features/links"),
  () => import("../features/connectors"),
  () => import("../features/assistants"),
  () => import("../features/automations"),
  () => import("../features/engines"),
  () => import("../features/activity"),
  () => import("../features/workflows"),
  () => import("../features/approvals"),
  () => import("../features/memory"),
  () => import("../features/skills"),
  () => import("../features/packs"),
  () => import("../features/vuzuze"),
  () => import("../features/guide"),
  () => import("../features/admin"),
];

/**
 * Once `ready` resolves, loads every feature at once and registers each as
 * soon as it and those listed before it are there, so the frame fills in
 * while the rest load. `registering` holds from the call until the last one
 * is registered.
 */
export async function registerFeatures(ready = Promise.resolve()): Promise<void> {
  useRegistry.setState({ registering: true });
  try {
    await ready;
    const loading = FEATURES.map((load) => load());
    for (const feature of loading) (await feature).register();
  } finally {
    useRegistry.setState({ registering: false });
  }
}

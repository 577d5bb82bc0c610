// Memory: the tenant's curated entries and raw events on the Gateway, and the
// local memory store the Dado Daved reads.
import { Brain } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";
import { openTab } from "../../app/tabs-store";

const open = () => openTab("memory", "Memory");

export {
  memory,
  type MemoryEntry,
  type MemoryEvent,
  type MemoryEventFilter,
  type MemoryFilter,
} from "./api";
export { createLocalMemoryStore, useLocalMemory, type LocalMemoryItem } from "./store";

export function register(): void {
  registerFeature({
    nav: [{ label: "Memory", icon: Brain, open }],
    views: { memory: lazyNamed(() => import("./views/MemoryView"), "MemoryView") },
  });
}

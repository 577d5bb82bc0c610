// Memory: the view is still to come.
import { Brain } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { openTab } from "../../app/tabs-store";

const open = () => openTab("memory", "Memory");

export { memory, type MemoryEventFilter, type MemoryFilter } from "./api";

export function register(): void {
  registerFeature({
    nav: [{ label: "Memory", icon: Brain, open }],
  });
}

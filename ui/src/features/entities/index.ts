// Entities and their projects, with the context layers a chat turn carries:
// the navigation section's list is still to come.
import { Building2 } from "lucide-react";
import { registerFeature } from "../../app/registry";

export { context, entities, type Entity, type Project } from "./api";

export function register(): void {
  registerFeature({ nav: [{ label: "Entities", icon: Building2, section: null }] });
}

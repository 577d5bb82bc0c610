// Entities and their projects: the navigation section's list is still to come.
import { Building2 } from "lucide-react";
import { registerFeature } from "../../app/registry";

export function register(): void {
  registerFeature({ nav: [{ label: "Entities", icon: Building2, section: null }] });
}

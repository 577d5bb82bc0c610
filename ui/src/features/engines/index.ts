// Engines: the navigation section's list is still to come.
import { Cog } from "lucide-react";
import { registerFeature } from "../../app/registry";

export function register(): void {
  registerFeature({ nav: [{ label: "Engines", icon: Cog, section: null }] });
}

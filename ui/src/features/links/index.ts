// Links: the navigation section's list is still to come.
import { Link2 } from "lucide-react";
import { registerFeature } from "../../app/registry";

export function register(): void {
  registerFeature({ nav: [{ label: "Links", icon: Link2, section: null }] });
}

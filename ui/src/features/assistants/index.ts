// Assistants: the navigation section's list is still to come; the library keeps the records.
import { Bot } from "lucide-react";
import { registerFeature } from "../../app/registry";

export { assistants } from "./api";

export function register(): void {
  registerFeature({ nav: [{ label: "Assistants", icon: Bot, section: null }] });
}

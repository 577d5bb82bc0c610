// The workspace (tenant) the key belongs to: its identity card in Settings.
import { registerFeature } from "../../app/registry";
import { WorkspaceIdentityCard } from "./views/WorkspaceIdentityCard";

export function register(): void {
  registerFeature({ settingsCards: [WorkspaceIdentityCard] });
}

// The workspace (tenant) the key belongs to: its identity card in Settings.
import { registerFeature } from "../../app/registry";
import { WorkspaceIdentityCard } from "./views/WorkspaceIdentityCard";

export { tenant, workspaceProfiles, type Tenant } from "./api";

export function register(): void {
  registerFeature({ settingsCards: [WorkspaceIdentityCard] });
}

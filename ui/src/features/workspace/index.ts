// The workspace (tenant) the key belongs to: its identity card in Settings,
// the user's workspace profile and the tenant's institutional context.
import { registerFeature } from "../../app/registry";
import { InstitutionalContextCard } from "./views/InstitutionalContextCard";
import "./views/knowledge.css";
import { WorkspaceIdentityCard } from "./views/WorkspaceIdentityCard";
import { WorkspaceProfileCard } from "./views/WorkspaceProfileCard";

export { tenant, workspaceProfiles, type Tenant, type WorkspaceProfile } from "./api";

export function register(): void {
  registerFeature({
    settingsCards: [WorkspaceIdentityCard, WorkspaceProfileCard, InstitutionalContextCard],
  });
}

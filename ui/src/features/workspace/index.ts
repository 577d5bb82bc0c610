// The workspace (tenant) the key belongs to: its identity card in Settings,
// the user's workspace profile and the tenant's institutional context.
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";

export { tenant, workspaceProfiles, type Tenant, type WorkspaceProfile } from "./api";

export function register(): void {
  registerFeature({
    settingsCards: [
      lazyNamed(() => import("./views/WorkspaceIdentityCard"), "WorkspaceIdentityCard"),
      lazyNamed(() => import("./views/WorkspaceProfileCard"), "WorkspaceProfileCard"),
      lazyNamed(() => import("./views/InstitutionalContextCard"), "InstitutionalContextCard"),
    ],
  });
}

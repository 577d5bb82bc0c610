// Packs: the Packs view (drop or paste a pack, preview, install), and the
// onboarding overlay that the signed-in check shows to a tenant not yet onboarded.
import { Package } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";
import { openTab } from "../../app/tabs-store";
import { runOnboardingCheck } from "./onboarding/store";

const open = () => openTab("packs", "Packs");

export { packs } from "./api";

export function register(): void {
  registerFeature({
    nav: [{ label: "Packs", icon: Package, open }],
    views: { packs: lazyNamed(() => import("./views/PacksView"), "PacksView") },
    overlays: [lazyNamed(() => import("./views/OnboardingOverlay"), "OnboardingOverlay")],
    onSignedIn: () => runOnboardingCheck(),
  });
}

// Packs: the Packs view (drop or paste a pack, preview, install), and the
// onboarding overlay that the signed-in check shows to a tenant not yet onboarded.
import { Package } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { openTab } from "../../app/tabs-store";
import { runOnboardingCheck } from "./onboarding/store";
import { OnboardingOverlay } from "./views/OnboardingOverlay";
import { PacksView } from "./views/PacksView";
import "./views/onboarding.css";
import "./views/packs.css";

const open = () => openTab("packs", "Packs");

export { packs } from "./api";

export function register(): void {
  registerFeature({
    nav: [{ label: "Packs", icon: Package, open }],
    views: { packs: PacksView },
    overlays: [OnboardingOverlay],
    onSignedIn: () => runOnboardingCheck(),
  });
}

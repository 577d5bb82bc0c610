// The onboarding overlay's state and the Gateway requests of its steps.
import { create } from "zustand";
import { errorText } from "../../../platform/error-text";
import { nowIso } from "../../../platform/gateway/fields";
import { localSettings, type LocalSettings } from "../../../platform/settings/local-settings";
import { session } from "../../admin";
import { assistants } from "../../assistants";
import { marketplace, skillMarketplace } from "../../vuzuze";
import { tenant, workspaceProfiles, type WorkspaceProfile } from "../../workspace";
import { packs, type CatalogueEntry } from "../api";
import { defaultProfileId, starterSkills, stepAfter, type StarterSkill, type Step } from "./steps";

export const DISMISS_KEY = "zl_onboarded_dismiss";

const DEFAULT_PROMPT =
  "You are a helpful assistant for an information worker. Be concise, cite sources when using tools, and surface decisions the user should make.";

export interface OnboardingState {
  visible: boolean;
  step: Step;
  starters: StarterSkill[];
  picked: string[];
  connectors: Record<string, unknown>[];
  connector: Record<string, unknown> | null;
  credentials: Record<string, string>;
  connected: string;
  profiles: WorkspaceProfile[];
  profileId: string | null;
  catalogue: CatalogueEntry[];
  packSlug: string | null;
  assistantName: string;
  systemPrompt: string;
  busy: boolean;
  error: string;
}

const INITIAL: OnboardingState = {
  visible: false,
  step: "welcome",
  starters: [],
  picked: [],
  connectors: [],
  connector: null,
  credentials: {},
  connected: "",
  profiles: [],
  profileId: null,
  catalogue: [],
  packSlug: null,
  assistantName: "My first assistant",
  systemPrompt: DEFAULT_PROMPT,
  busy: false,
  error: "",
};

export const useOnboarding = create<OnboardingState>()(() => INITIAL);

const set = (patch: Partial<OnboardingState>) => useOnboarding.setState(patch);
const state = () => useOnboarding.getState();

/** Shows the overlay and loads what its steps offer; a failed load offers nothing. */
export async function openOnboarding(): Promise<void> {
  set({ ...INITIAL, visible: true });
  await Promise.all([
    skillMarketplace
      .skills()
      .then((r) => set({ starters: starterSkills(r.skills) }))
      .catch(() => {}),
    marketplace
      .list()
      .then((connectors) => set({ connectors }))
      .catch(() => {}),
    workspaceProfiles
      .list()
      .then((profiles) => set({ profiles, profileId: defaultProfileId(profiles) }))
      .catch(() => {}),
    packs
      .catalogue()
      .then((catalogue) => set({ catalogue }))
      .catch(() => {}),
  ]);
}

/**
 * Shows the overlay when this machine has not dismissed it and the tenant is
 * not onboarded. Members do not see it: only an administrator can mark the
 * tenant onboarded, so a member would be stuck on the last step.
 */
export async function runOnboardingCheck(settings: LocalSettings = localSettings): Promise<void> {
  if (settings.getItem(DISMISS_KEY) === "1") return;
  let onboarded: unknown;
  try {
    onboarded = (await tenant.current()).onboarded_at;
  } catch {
    return;
  }
  if (onboarded) return;
  const role = await session.current().then(
    (who) => who.user.role,
    () => undefined,
  );
  if (role !== "member") await openOnboarding();
}

export function dismissOnboarding(settings: LocalSettings = localSettings): void {
  settings.setItem(DISMISS_KEY, "1");
  set({ visible: false });
}

// Runs a step's requests with the busy flag; a failure shows `fallback` when it has no text.
async function busyWith(fallback: string, action: () => Promise<void>): Promise<boolean> {
  set({ busy: true });
  try {
    await action();
    return true;
  } catch (err) {
    set({ error: errorText(err) || fallback });
    return false;
  } finally {
    set({ busy: false });
  }
}

async function installChosenPack(): Promise<boolean> {
  const chosen = state().catalogue.find((p) => p.slug === state().packSlug);
  if (!chosen) return true;
  return busyWith("Failed to install pack", async () => {
    await packs.install(chosen.content);
    const profiles = await workspaceProfiles.list();
    set({ profiles, profileId: state().profileId ?? defaultProfileId(profiles) });
  });
}

async function setCurrentProfile(): Promise<boolean> {
  const profileId = state().profileId;
  if (!profileId) return true;
  set({ busy: true });
  try {
    await workspaceProfiles.setCurrent({ profileId, overrides: undefined });
  } catch (err) {
    console.warn("[onboarding] setCurrent failed:", err);
  }
  set({ busy: false });
  return true;
}

async function installPicks(): Promise<boolean> {
  set({ busy: true });
  await Promise.allSettled(state().picked.map((id) => skillMarketplace.installSkill(id)));
  set({ busy: false });
  return true;
}

function createAssistant(): Promise<boolean> {
  return busyWith("Failed to create assistant", async () => {
    await assistants.create({
      name: state().assistantName,
      description: "Created during onboarding",
      systemPrompt: state().systemPrompt,
      tools: [],
      skills: [],
      modelPreference: null,
      triggerType: "manual",
      triggerConfig: {},
    });
    await tenant.update({ onboarded_at: nowIso() });
  });
}

const STEP_ACTIONS: Partial<Record<Step, () => Promise<boolean>>> = {
  pack: installChosenPack,
  role: setCurrentProfile,
  picks: installPicks,
  assistant: createAssistant,
};

/** The primary button: the step's requests, then the next step unless they failed. */
export async function nextStep(): Promise<void> {
  set({ error: "" });
  const step = state().step;
  const action = STEP_ACTIONS[step];
  if (action && !(await action())) return;
  set({ step: stepAfter(step) });
}

export async function connectChosen(): Promise<void> {
  const connector = state().connector;
  if (!connector) return;
  await busyWith("Install failed", async () => {
    const installed = await marketplace.install(String(connector.slug ?? ""), {
      credentials: state().credentials,
    });
    set({ connected: String(installed.name ?? "") });
  });
}

export function togglePick(id: string): void {
  const picked = state().picked;
  set({ picked: picked.includes(id) ? picked.filter((p) => p !== id) : [...picked, id] });
}

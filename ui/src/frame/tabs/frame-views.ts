// The tab views the frame owns: the Home view of "chat" tabs (the frame's
// first tab and its "+" button open one) and Settings, which loads when first
// opened. A feature that registers a view for one of these types replaces it.
import type { TabView } from "../../app/registry";
import { lazyNamed } from "../../components";
import { HomeView } from "../home/HomeView";

export const FRAME_VIEWS: Record<string, TabView> = {
  chat: HomeView,
  settings: lazyNamed(() => import("../settings/SettingsView"), "SettingsView"),
};

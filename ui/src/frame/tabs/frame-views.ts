// The tab views the frame owns: the Home view of "chat" tabs (the frame's
// first tab and its "+" button open one) and Settings. A feature that
// registers a view for one of these types replaces it.
import type { TabView } from "../../app/registry";
import { HomeView } from "../home/HomeView";
import { SettingsView } from "../settings/SettingsView";

export const FRAME_VIEWS: Record<string, TabView> = { chat: HomeView, settings: SettingsView };

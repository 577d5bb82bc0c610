import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../../assets/theme.css";
import "./components/components.css";
import { initLocalSettings } from "./platform/settings/local-settings";
import { initSecretsLocation } from "./platform/settings/secret-store";
import { applyTheme, initPreferencesStore, usePreferencesStore } from "./app/preferences-store";
import { initSessionStore } from "./frame/session-store";

async function start(): Promise<void> {
  await initLocalSettings();
  void initSecretsLocation();
  initPreferencesStore();
  applyTheme(usePreferencesStore.getState().theme);
  await initSessionStore();
  // Loaded only now: some stores read their keys when their module loads.
  const [{ App }, { registerFeatures }] = await Promise.all([
    import("./app/App"),
    import("./app/features"),
  ]);
  await registerFeatures();
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}

void start();

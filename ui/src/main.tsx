import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../../assets/theme.css";
import "./components/components.css";
import { App } from "./app/App";
import { registerFeatures } from "./app/features";
import { initLocalSettings } from "./platform/settings/local-settings";
import { initSecretsLocation } from "./platform/settings/secret-store";
import { applyTheme, initPreferencesStore, usePreferencesStore } from "./app/preferences-store";
import { initSessionStore } from "./frame/session-store";

// The frame draws as soon as the settings are read; the stored key and the
// features arrive after it, each filling in what it decides.
// WebKit holds a page's first paint back while it looks nearly empty and
// still loads resources, so the feature chunks are asked for only once the
// first frame has been drawn.
const afterFirstPaint = () =>
  new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

async function start(): Promise<void> {
  await initLocalSettings();
  void initSecretsLocation();
  initPreferencesStore();
  applyTheme(usePreferencesStore.getState().theme);
  // Both mark themselves pending at once, before the first render. The
  // features load only after the settings snapshot: some stores read their
  // keys when their module loads.
  const session = initSessionStore();
  const features = registerFeatures(afterFirstPaint());
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
  await Promise.all([session, features]);
}

void start();

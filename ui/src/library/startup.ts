// Until the local settings snapshot is loaded every key reads as missing, so
// the library reads its cache again once it is there (at the latest when the
// user is signed in), and only then puts the webhook secrets back.
import { restoreWebhookSecrets, useLocalData, LIBRARY_KEYS } from "./local-data";
import { localSettings } from "../frame/local-settings";

let loaded = false;

function readList(key: string): unknown[] {
  const value = localSettings.readJson<unknown>(key, []);
  return Array.isArray(value) ? value : [];
}

/** Reads the four cached lists into the store once; later calls do nothing. */
export function initLibraryStore(): void {
  if (loaded) return;
  loaded = true;
  useLocalData.setState({
    skills: readList(LIBRARY_KEYS.skills),
    assistants: readList(LIBRARY_KEYS.assistants),
    automations: readList(LIBRARY_KEYS.automations),
    tools: readList(LIBRARY_KEYS.tools),
  } as Partial<ReturnType<typeof useLocalData.getState>>);
  void restoreWebhookSecrets();
}

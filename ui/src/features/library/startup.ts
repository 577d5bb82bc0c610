// The store reads its cache when its module loads. Should that happen before
// the settings snapshot has arrived, every key reads as missing, so the cache
// is read again once the user is signed in; then the webhook secrets, which
// the cache never holds, are put back.
import { LIBRARY_KEYS, readList, restoreWebhookSecrets, useLocalData } from "./local-data";

let loaded = false;

/** Reads the four cached lists into the store once; later calls do nothing. */
export function initLibraryStore(): void {
  if (loaded) return;
  loaded = true;
  useLocalData.setState({
    skills: readList(LIBRARY_KEYS.skills),
    assistants: readList(LIBRARY_KEYS.assistants),
    automations: readList(LIBRARY_KEYS.automations),
    tools: readList(LIBRARY_KEYS.tools),
  });
  void restoreWebhookSecrets();
}

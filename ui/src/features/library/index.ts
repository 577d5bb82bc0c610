// The library: skills, assistants, automations and tools, each kept by its
// own feature's store and reloaded together each time the user becomes
// signed in, so that an unreachable Gateway keeps every cache alike.
import { registerFeature } from "../../app/registry";
import { hydrateTogether } from "../../records/hydrate";
import { restoreWebhookSecrets, useAssistants } from "../assistants";
import { useAutomations } from "../automations";
import { useSkills } from "../skills";
import { useTools } from "../tools";

const STORES = [useSkills, useAssistants, useAutomations, useTools];

let loaded = false;

/**
 * Reads the cached lists once; later calls do nothing. A store reads its
 * cache when its module loads, which may precede the settings snapshot; then
 * every key reads as missing, hence this second read. The webhook secrets,
 * which the cache never holds, are put back after it.
 */
export function loadLibrary(): void {
  if (loaded) return;
  loaded = true;
  for (const store of STORES) store.getState().load();
  void restoreWebhookSecrets();
}

export function register(): void {
  registerFeature({
    onSignedIn: () => {
      loadLibrary();
      return hydrateTogether(STORES.map((store) => store.hydration));
    },
  });
}

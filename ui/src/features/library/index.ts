// The library: skills, assistants, automations and tools kept locally and
// reloaded from the Gateway each time the user becomes signed in.
import { registerFeature } from "../../app/registry";
import { useLocalData } from "./local-data";
import { initLibraryStore } from "./startup";

export {
  currentId,
  localData,
  onIdReplaced,
  useLocalData,
  type Kind,
  type Tool,
} from "./local-data";
export { initLibraryStore } from "./startup";

export function register(): void {
  registerFeature({
    onSignedIn: () => {
      initLibraryStore();
      return useLocalData.getState().hydrate();
    },
  });
}

// The library feature's start-up duty: reload the library from the Gateway
// each time the user becomes signed in.
import { onSignedIn } from "../../app/lifecycle";
import { useLocalData } from "./local-data";
import { initLibraryStore } from "./startup";

export { useLocalData, localData } from "./local-data";
export { initLibraryStore } from "./startup";

onSignedIn(() => {
  initLibraryStore();
  return useLocalData.getState().hydrate();
});

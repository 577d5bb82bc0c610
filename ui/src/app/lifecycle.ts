// The document-wide moments other features attach their duties to: each
// time the user becomes signed in, and when the document unloads.

export type Duty = () => void | Promise<void>;

const signedInDuties = new Set<Duty>();
const unloadDuties = new Set<Duty>();
let signedIn = false;

/**
 * Runs `fn` each time the user becomes signed in, and at once when that
 * already happened: features register while the stored key is read, so
 * either may come first. Returns an unsubscribe.
 */
export function onSignedIn(fn: Duty): () => void {
  signedInDuties.add(fn);
  if (signedIn) runAll(new Set([fn]), "signed-in");
  return () => signedInDuties.delete(fn);
}

/** Runs `fn` once when the document ends: reload, navigation, closing, root view torn down. Returns an unsubscribe. */
export function onUnload(fn: Duty): () => void {
  unloadDuties.add(fn);
  return () => unloadDuties.delete(fn);
}

// Duties run all at once; one failing does not hold back the others.
function runAll(duties: Set<Duty>, what: string): void {
  for (const duty of duties) {
    try {
      void Promise.resolve(duty()).catch((error: unknown) =>
        console.error(`[App] ${what} duty failed:`, error),
      );
    } catch (error) {
      console.error(`[App] ${what} duty failed:`, error);
    }
  }
}

export function runSignedInDuties(): void {
  signedIn = true;
  runAll(signedInDuties, "signed-in");
}

/** The user is signed out: duties registered from now wait for the next sign-in. */
export function endSignedIn(): void {
  signedIn = false;
}

export function runUnloadDuties(): void {
  runAll(unloadDuties, "unload");
}

// Protected values (the API key, connection and webhook secrets). With the
// host they go to the operating system's secret service; in a plain browser
// they live in this tab's session storage only, never in persistent storage.
import { hasBridge } from "../bridge/bridge";
import { secretDelete, secretGet, secretSet, secretStorage } from "../bridge/secrets";
import { reportStorageProblem, setSecretsLocation } from "./storage-status";
import { errorText } from "../error-text";

export interface SecretStore {
  get(name: string): Promise<string | null>;
  set(name: string, value: string): Promise<void>;
  delete(name: string): Promise<void>;
}

const SESSION_PREFIX = "zenlark_secret:";

class HostSecrets implements SecretStore {
  // Requests are answered out of order; a delete right after a set must not
  // be overtaken by it, so every operation waits for the one before.
  private tail: Promise<unknown> = Promise.resolve();

  private chain<T>(op: () => Promise<T>): Promise<T> {
    const next = this.tail.then(op, op);
    this.tail = next.catch(() => undefined);
    return next;
  }

  get(name: string) {
    return this.chain(() => secretGet(name));
  }
  set(name: string, value: string) {
    return this.chain(() => secretSet(name, value));
  }
  delete(name: string) {
    return this.chain(() => secretDelete(name));
  }
}

class SessionSecrets implements SecretStore {
  async get(name: string) {
    return window.sessionStorage.getItem(SESSION_PREFIX + name);
  }
  async set(name: string, value: string) {
    window.sessionStorage.setItem(SESSION_PREFIX + name, value);
  }
  async delete(name: string) {
    window.sessionStorage.removeItem(SESSION_PREFIX + name);
  }
}

const hostSecrets = new HostSecrets();
const sessionSecrets = new SessionSecrets();

/** Chooses the backend at each call, so tests and late bridges both work. */
export const secretStore: SecretStore = {
  get: (name) => (hasBridge() ? hostSecrets : sessionSecrets).get(name),
  set: (name, value) => (hasBridge() ? hostSecrets : sessionSecrets).set(name, value),
  delete: (name) => (hasBridge() ? hostSecrets : sessionSecrets).delete(name),
};

/**
 * Asks where secrets are kept this run, for the Settings view, and tells the
 * user once when they will not outlive it. Never throws.
 */
export async function initSecretsLocation(): Promise<void> {
  if (!hasBridge()) {
    setSecretsLocation("session");
    return;
  }
  try {
    const where = await secretStorage();
    setSecretsLocation(where);
    if (where === "memory")
      reportStorageProblem(
        "secrets-memory",
        "Secrets will not be kept after Zenlark closes: the system keyring is not available",
      );
  } catch (error) {
    console.error("[secrets] asking where secrets are kept failed:", errorText(error));
  }
}

import type { SecretStore } from "../../../platform/settings/secret-store";

/** Protected storage held in a map, so tests can look at exactly what was filed. */
export function memorySecrets(): SecretStore & {
  values: Map<string, string>;
  failWrites: boolean;
  /** How many of the next reads fail, as a keyring locked for a moment does. */
  failReads: number;
} {
  const values = new Map<string, string>();
  return {
    values,
    failWrites: false,
    failReads: 0,
    async get(name) {
      if (this.failReads > 0) {
        this.failReads -= 1;
        throw new Error("secret service locked");
      }
      return values.get(name) ?? null;
    },
    async set(name, value) {
      if (this.failWrites) throw new Error("secret service unavailable");
      values.set(name, value);
    },
    async delete(name) {
      values.delete(name);
    },
  };
}

import type { SecretStore } from "../../../platform/settings/secret-store";

/** Protected storage held in a map, so tests can look at exactly what was filed. */
export function memorySecrets(): SecretStore & {
  values: Map<string, string>;
  failWrites: boolean;
} {
  const values = new Map<string, string>();
  return {
    values,
    failWrites: false,
    async get(name) {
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

// The host's persistent key-value store ("store" namespace).
import { invoke } from "./bridge";

/** Every stored key with its text value, as the host holds them now. */
export async function loadStore(): Promise<Record<string, string>> {
  const snapshot = await invoke<Record<string, unknown> | null>("plugin:store|load", {});
  const values: Record<string, string> = {};
  for (const [key, value] of Object.entries(snapshot ?? {})) {
    if (typeof value === "string") values[key] = value;
  }
  return values;
}

export async function storeSet(key: string, value: string): Promise<void> {
  await invoke<null>("plugin:store|set", { key, value });
}

export async function storeRemove(key: string): Promise<void> {
  await invoke<null>("plugin:store|remove", { key });
}

// The host's protected secret storage ("secrets" namespace).
import { invoke } from "./bridge";

export async function secretGet(name: string): Promise<string | null> {
  const value = await invoke<string | null>("plugin:secrets|get", { name });
  return typeof value === "string" ? value : null;
}

export async function secretSet(name: string, value: string): Promise<void> {
  await invoke<null>("plugin:secrets|set", { name, value });
}

export async function secretDelete(name: string): Promise<void> {
  await invoke<null>("plugin:secrets|delete", { name });
}

/** Where the host keeps secrets this run: the system keyring, or memory only. */
export async function secretStorage(): Promise<"keyring" | "memory"> {
  const where = await invoke<unknown>("plugin:secrets|storage", {});
  return where === "keyring" ? "keyring" : "memory";
}

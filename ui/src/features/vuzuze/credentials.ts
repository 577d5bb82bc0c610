// What the Gateway is told about a catalogue server's configuration.
import type { CatalogueEntry } from "../connectors";

/**
 * The install request's credentials: every entered value under its name in
 * lower case, except a secret whose name holds "token" or "key", which goes
 * under "api_key" (the last of several in catalogue order wins).
 */
export function credentialsMap(
  entry: CatalogueEntry,
  values: Record<string, string>,
): Record<string, string> {
  const map: Record<string, string> = {};
  for (const v of entry.envVars ?? []) {
    const value = values[v.name] ?? "";
    if (value === "") continue;
    const lower = v.name.toLowerCase();
    const keyLike = v.secret && (lower.includes("token") || lower.includes("key"));
    map[keyLike ? "api_key" : lower] = value;
  }
  return map;
}

// Reloading record lists from the Gateway. Kinds are hydrated together
// because their lists share one verdict on the Gateway being reachable:
// when every list request fails the Gateway is taken to be away and every
// cache is kept; when only some fail, those kinds are taken to be absent
// there and come back empty. A malformed reply of any kind (whether the
// endpoint's decoder refused it or an item does not map) keeps every cache,
// so the kinds never show lists from two different moments.
import { GatewayError } from "../platform/gateway/client";

/** What a record store lends to `hydrateTogether`. */
export interface Hydration {
  list(): Promise<unknown>;
  /** Decodes the Gateway's items (throwing on a malformed one) and gives back the publish step. */
  prepare(items: unknown[]): Promise<() => void>;
  /** Marks the store hydrated with its cache unchanged. */
  keep(): void;
}

export async function hydrateTogether(sources: Hydration[]): Promise<void> {
  if (sources.length === 0) return;
  const settled = await Promise.allSettled(sources.map((source) => source.list()));
  try {
    const failures = settled.filter((s): s is PromiseRejectedResult => s.status === "rejected");
    if (failures.length === settled.length) throw failures[0]?.reason;
    const malformed = failures.find((f) => isMalformed(f.reason));
    if (malformed) throw malformed.reason;
    const publishers = await Promise.all(
      settled.map((s, i) => {
        if (s.status === "rejected") return sources[i].prepare([]);
        if (!Array.isArray(s.value)) throw new Error("Gateway reply is not a list");
        return sources[i].prepare(s.value);
      }),
    );
    for (const publish of publishers) publish();
  } catch (error) {
    console.warn("[records] hydrate failed, keeping offline cache:", error);
    for (const source of sources) source.keep();
  }
}

function isMalformed(error: unknown): boolean {
  return error instanceof GatewayError && error.kind === "malformed";
}

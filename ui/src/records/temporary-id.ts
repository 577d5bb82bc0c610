// Records made here carry a temporary id until the Gateway acknowledges their
// create; the prefix is the one earlier caches already hold.
export const TEMP_PREFIX = "tmp-";

export function isTemporaryId(id: string): boolean {
  return id.startsWith(TEMP_PREFIX);
}

export function temporaryId(): string {
  return TEMP_PREFIX + crypto.randomUUID();
}

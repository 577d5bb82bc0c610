// Pieces for a kind's `update`, which may call for several Gateway requests.

/** All the requests an update calls for as one; undefined when it calls for none. */
export function sendAll(requests: (Promise<unknown> | undefined)[]): Promise<unknown> | undefined {
  const sent = requests.filter((r): r is Promise<unknown> => r !== undefined);
  return sent.length > 0 ? Promise.all(sent) : undefined;
}

interface Switchable {
  activate(id: string): Promise<unknown>;
  pause(id: string): Promise<unknown>;
}

/** A runnable record's status goes through its activate and pause routes; any status but "active" pauses. */
export function statusRequest(
  routes: Switchable,
  id: string,
  status: string | undefined,
): Promise<unknown> | undefined {
  if (status === undefined) return undefined;
  return status === "active" ? routes.activate(id) : routes.pause(id);
}

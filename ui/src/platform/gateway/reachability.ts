// Whether the last request to the Gateway got any answer at all. A refusal
// (4xx, 5xx) is an answer; only a request that never reached it counts.
import { create } from "zustand";

export interface Reachability {
  unreachable: boolean;
}

export const useReachability = create<Reachability>()(() => ({ unreachable: false }));

function isAbort(error: unknown): boolean {
  return error instanceof DOMException && error.name === "AbortError";
}

/** `fetch` that records whether the Gateway answered. */
export async function trackedFetch(
  input: RequestInfo | URL,
  init?: RequestInit,
): Promise<Response> {
  try {
    const response = await fetch(input, init);
    if (useReachability.getState().unreachable) useReachability.setState({ unreachable: false });
    return response;
  } catch (error) {
    if (!isAbort(error)) useReachability.setState({ unreachable: true });
    throw error;
  }
}

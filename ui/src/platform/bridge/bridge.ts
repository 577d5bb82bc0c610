// The document's only door to the host. The host injects
// `window.__ZENLARK_BRIDGE__` before any of our scripts run; in a plain
// browser it is absent and every caller falls back on its own.

export interface BridgeChannel {
  readonly id: number;
}

export interface ZenlarkBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  Channel: new (onmessage: (message: unknown) => void) => BridgeChannel;
  /** Host events; test doubles that send none may leave it out. */
  listen?(event: string, handler: (payload: unknown) => unknown): () => void;
}

declare global {
  interface Window {
    __ZENLARK_BRIDGE__?: ZenlarkBridge;
  }
}

export class BridgeUnavailableError extends Error {
  constructor(command: string) {
    super(`bridge unavailable: ${command}`);
    this.name = "BridgeUnavailableError";
  }
}

export function hasBridge(): boolean {
  return typeof window !== "undefined" && window.__ZENLARK_BRIDGE__ !== undefined;
}

/** Sends one request to the host; rejects with the host's error text. */
export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = window.__ZENLARK_BRIDGE__;
  if (!bridge) throw new BridgeUnavailableError(command);
  return (await bridge.invoke(command, args)) as T;
}

/** A channel whose messages reach `onmessage` strictly in the host's order. */
export function createChannel<T>(onmessage: (message: T) => void): BridgeChannel {
  const bridge = window.__ZENLARK_BRIDGE__;
  if (!bridge) throw new BridgeUnavailableError("channel");
  return new bridge.Channel((message) => onmessage(message as T));
}

/**
 * Runs `handler` on each `event` the host sends (commands.json lists them).
 * For the events the host waits on, a returned promise holds the host back
 * until it settles. Returns an unsubscribe; without the host, a no-op.
 */
export function onHostEvent(
  event: string,
  handler: (payload: unknown) => void | Promise<void>,
): () => void {
  const bridge = typeof window === "undefined" ? undefined : window.__ZENLARK_BRIDGE__;
  return bridge?.listen?.(event, handler) ?? (() => undefined);
}

// A host bridge for unit tests with an in-memory store and secret service.
// Answers can be held back to show what happens when replies come late or
// out of order.
import type { ZenlarkBridge } from "../bridge/bridge";

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

export interface FakeHost {
  store: Map<string, string>;
  secrets: Map<string, string>;
  calls: Call[];
  /** Commands that fail with this text instead of answering. */
  failing: Map<string, string>;
  /** While set, answers wait until `release()`; the host still applies them in order. */
  hold: boolean;
  release(): void;
  install(): void;
  uninstall(): void;
}

export function createFakeHost(): FakeHost {
  const waiting: (() => void)[] = [];
  const host: FakeHost = {
    store: new Map(),
    secrets: new Map(),
    calls: [],
    failing: new Map(),
    hold: false,
    release() {
      // Last sent is answered first, as an adversarial host may.
      while (waiting.length) waiting.pop()!();
    },
    install() {
      const bridge: ZenlarkBridge = {
        invoke(command, args = {}) {
          host.calls.push({ command, args });
          const failure = host.failing.get(command);
          const result = failure === undefined ? apply(host, command, args) : undefined;
          const answer = (resolve: (v: unknown) => void, reject: (e: unknown) => void) =>
            failure === undefined ? resolve(result) : reject(failure);
          return new Promise((resolve, reject) => {
            if (host.hold) waiting.push(() => answer(resolve, reject));
            else answer(resolve, reject);
          });
        },
        Channel: class {
          readonly id = 1;
        },
      };
      window.__ZENLARK_BRIDGE__ = bridge;
    },
    uninstall() {
      delete window.__ZENLARK_BRIDGE__;
    },
  };
  return host;
}

function apply(host: FakeHost, command: string, args: Record<string, unknown>): unknown {
  const text = (name: string) => String(args[name]);
  switch (command) {
    case "plugin:store|load":
      return Object.fromEntries(host.store);
    case "plugin:store|set":
      host.store.set(text("key"), text("value"));
      return null;
    case "plugin:store|remove":
      host.store.delete(text("key"));
      return null;
    case "plugin:secrets|get":
      return host.secrets.get(text("name")) ?? null;
    case "plugin:secrets|set":
      host.secrets.set(text("name"), text("value"));
      return null;
    case "plugin:secrets|delete":
      host.secrets.delete(text("name"));
      return null;
    default:
      return null;
  }
}

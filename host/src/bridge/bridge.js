// Injected at document start into every web view of the host, top frame only.
// The host prepends `const __zenlarkInit = { label, defaults };`.
(() => {
  if (window.__ZENLARK_BRIDGE__) return;
  const endpoint = "zenlark://ipc/";
  const channels = new Map();
  const listeners = new Map();
  // A random base keeps a reloaded page from receiving a stale channel's messages.
  let nextChannelId = 1 + (crypto.getRandomValues(new Uint32Array(1))[0] >>> 8);

  class Channel {
    #next = 0;
    #pending = new Map();
    #endIndex = null;
    #reportScheduled = false;

    constructor(onmessage = () => {}) {
      this.id = nextChannelId++;
      this.onmessage = onmessage;
      channels.set(this.id, this);
    }

    toJSON() {
      return "__CHANNEL__:" + this.id;
    }

    // Holds back early messages so the handler sees them strictly in index order.
    _receive(envelope) {
      if (envelope.end) this.#endIndex = envelope.index;
      else if (envelope.index >= this.#next) this.#pending.set(envelope.index, envelope.message);
      while (this.#pending.has(this.#next)) {
        const message = this.#pending.get(this.#next);
        this.#pending.delete(this.#next);
        this.#next += 1;
        try {
          this.onmessage(message);
        } catch (error) {
          console.error("[bridge] channel handler failed", error);
        }
      }
      if (this.#endIndex !== null && this.#next >= this.#endIndex) channels.delete(this.id);
      else if (this.#next > 0) this.#reportTaken();
    }

    // The host holds back a sender (a child's output) until the document has
    // taken what it sent; one report per turn of the event loop covers every
    // message handled in it.
    #reportTaken() {
      if (this.#reportScheduled) return;
      this.#reportScheduled = true;
      setTimeout(() => {
        this.#reportScheduled = false;
        invoke("plugin:channel|taken", { channel: this.id, index: this.#next - 1 }).catch(() => {});
      }, 0);
    }
  }

  async function invoke(command, args = {}) {
    const response = await fetch(endpoint + encodeURIComponent(command), {
      method: "POST",
      headers: { "Content-Type": "text/plain" },
      body: JSON.stringify(args ?? {}),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(text || `${command} failed`);
    return text === "" ? null : JSON.parse(text);
  }

  // Host events (declared in commands.json). The host awaits what __emit returns
  // for the events it waits on, so a listener may hand back a promise.
  function listen(event, handler) {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(handler);
    return () => listeners.get(event)?.delete(handler);
  }

  async function emit(event, payload) {
    const handlers = [...(listeners.get(event) ?? [])];
    await Promise.allSettled(handlers.map(async (handler) => handler(payload)));
  }

  const bridge = Object.freeze({
    invoke,
    Channel,
    listen,
    label: __zenlarkInit.label,
    __emit: emit,
    __deliver(id, envelope) {
      channels.get(id)?._receive(envelope);
    },
  });
  Object.defineProperty(window, "__ZENLARK_BRIDGE__", { value: bridge, enumerable: false });
  window.__ZENLARK_DEFAULTS__ = __zenlarkInit.defaults;
})();

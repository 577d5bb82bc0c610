// The real chat panel driven by the real turn engine; only the Gateway is
// replaced, by a body that yields one piece every few milliseconds.
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import "../../../assets/theme.css";
import "../../../ui/src/components/components.css";
import { ChatPanel } from "../../../ui/src/features/chat/views/ChatPanel";
import { createChatStore } from "../../../ui/src/features/chat/chat-store";
import {
  ChatServicesContext,
  type ChatServices,
} from "../../../ui/src/features/chat/services";
import { createTurnEngine } from "../../../ui/src/features/chat/turn-engine";
import type { LocalSettings } from "../../../ui/src/platform/settings/local-settings";

const memory = new Map<string, string>();
const settings: LocalSettings = {
  getItem: (k) => memory.get(k) ?? null,
  setItem: (k, v) => void memory.set(k, v),
  removeItem: (k) => void memory.delete(k),
  readJson: (k, fallback) =>
    memory.has(k) ? JSON.parse(memory.get(k)!) : fallback,
  writeJson: (k, v) => void memory.set(k, JSON.stringify(v)),
};

let pieces: string[] = [];
let intervalMs = 5;

function streamedBody(): ReadableStream<Uint8Array> {
  const encoder = new TextEncoder();
  let i = 0;
  let timer: ReturnType<typeof setInterval>;
  return new ReadableStream({
    start(controller) {
      timer = setInterval(() => {
        if (i >= pieces.length) {
          clearInterval(timer);
          controller.enqueue(encoder.encode("data: [DONE]\n\n"));
          controller.close();
          return;
        }
        const event = { choices: [{ delta: { content: pieces[i++] } }] };
        controller.enqueue(
          encoder.encode(`data: ${JSON.stringify(event)}\n\n`),
        );
      }, intervalMs);
    },
    cancel() {
      clearInterval(timer);
    },
  });
}

const store = createChatStore(settings);
const engine = createTurnEngine({
  store,
  fetch: async () =>
    new Response(streamedBody(), {
      headers: { "Content-Type": "text/event-stream" },
    }),
  connection: () => ({ gatewayUrl: "http://bench.invalid", apiKey: "" }),
  tools: () => null,
  skills: () => [],
  contextPreview: async () => ({
    markdown: "",
    hasInstitutional: false,
    hasEntity: false,
    hasProject: false,
  }),

  recordExecution: () => {},
});
const services: ChatServices = {
  store,
  engine,
  listEntities: async () => [],
  listProjects: async () => [],
  contextPreview: async () => ({
    markdown: "",
    hasInstitutional: false,
    hasEntity: false,
    hasProject: false,
  }),
};

createRoot(document.getElementById("root")!).render(
  <ChatServicesContext.Provider value={services}>
    <ChatPanel />
  </ChatServicesContext.Provider>,
);

/** Frame lengths from requestAnimationFrame while `done` is pending. */
async function frames(done: Promise<void>) {
  const lengths: number[] = [];
  let last = performance.now();
  let running = true;
  const tick = (now: number) => {
    lengths.push(now - last);
    last = now;
    if (running) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  await done;
  running = false;
  const sorted = [...lengths].sort((a, b) => a - b);
  return {
    longest: sorted[sorted.length - 1],
    p99: sorted[Math.floor(0.99 * (sorted.length - 1))],
    over50: lengths.filter((ms) => ms > 50).length,
    count: lengths.length,
  };
}

const nextFrame = () =>
  new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));

Object.assign(window, {
  bench: {
    async stream(text: string[], gapMs: number) {
      pieces = text;
      intervalMs = gapMs;
      store.getState().clearMessages();
      await nextFrame();
      const started = performance.now();
      const result = await frames(engine.send("go"));
      return {
        ...result,
        wallMs: performance.now() - started,
        finalLength: store.getState().messages[1].content.length,
        messageCount: store.getState().messages.length,
      };
    },
    async renderOnce(text: string) {
      store.getState().clearMessages();
      await nextFrame();
      const started = performance.now();
      flushSync(() =>
        store.getState().addMessage({
          id: "whole",
          role: "assistant",
          content: text,
          createdAt: new Date().toISOString(),
        }),
      );
      await nextFrame();
      return { wallMs: performance.now() - started };
    },
  },
});

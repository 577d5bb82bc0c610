// A scripted OpenAI-compatible chat-completions server for tests: it answers
// POST /v1/chat/completions from a queue of scripted replies (JSON or SSE,
// text or tool calls, errors, slow streams) and records every request.
import type { ServerResponse } from "node:http";
import { sleep, startRecordingServer, type RecordedRequest } from "./recording-server";

export type { RecordedRequest } from "./recording-server";

export type ScriptedReply =
  | {
      kind: "text";
      /** The streamed pieces; joined for a JSON reply. */
      pieces: string[];
      /** Pause before each streamed piece (once before a JSON reply). */
      delayMs?: number;
      usage?: { prompt_tokens: number; completion_tokens: number };
    }
  | { kind: "tool_call"; name: string; arguments: Record<string, unknown>; id?: string }
  | { kind: "error"; status: number; body: string };

export interface ScriptedUpstream {
  /** Base URL to use as ZENLARK_UPSTREAM_URL (ends in /v1). */
  url: string;
  requests: RecordedRequest[];
  /** Replies for the next requests, in order; afterwards `fallback` answers. */
  enqueue(...replies: ScriptedReply[]): void;
  /** Resolves once the request with this index has ended (finished or aborted). */
  ended(index: number): Promise<RecordedRequest>;
  stop(): Promise<void>;
}

const defaultReply: ScriptedReply = {
  kind: "text",
  pieces: ["Hello", " from", " the", " scripted", " upstream."],
  usage: { prompt_tokens: 11, completion_tokens: 5 },
};

function chunk(model: string, delta: Record<string, unknown>, finish: string | null) {
  return {
    id: "chatcmpl-scripted",
    object: "chat.completion.chunk",
    created: 1700000000,
    model,
    choices: [{ index: 0, delta, logprobs: null, finish_reason: finish }],
  };
}

async function streamReply(
  response: ServerResponse,
  reply: ScriptedReply,
  model: string,
  includeUsage: boolean,
  closed: () => boolean,
): Promise<void> {
  response.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-cache" });
  response.flushHeaders();
  const send = (data: unknown) =>
    response.write(`data: ${typeof data === "string" ? data : JSON.stringify(data)}\n\n`);
  send(chunk(model, { role: "assistant", content: "" }, null));
  let usage = { prompt_tokens: 7, completion_tokens: 3 };
  if (reply.kind === "text") {
    for (const piece of reply.pieces) {
      if (reply.delayMs) await sleep(reply.delayMs);
      if (closed()) return;
      send(chunk(model, { content: piece }, null));
    }
    send(chunk(model, {}, "stop"));
    usage = reply.usage ?? usage;
  } else if (reply.kind === "tool_call") {
    const id = reply.id ?? "call_scripted_1";
    send(
      chunk(
        model,
        {
          tool_calls: [
            { index: 0, id, type: "function", function: { name: reply.name, arguments: "" } },
          ],
        },
        null,
      ),
    );
    // Arguments arrive in pieces, as real providers send them.
    const text = JSON.stringify(reply.arguments);
    const cut = Math.floor(text.length / 2);
    for (const part of [text.slice(0, cut), text.slice(cut)]) {
      send(chunk(model, { tool_calls: [{ index: 0, function: { arguments: part } }] }, null));
    }
    send(chunk(model, {}, "tool_calls"));
  }
  if (includeUsage) {
    send({
      id: "chatcmpl-scripted",
      object: "chat.completion.chunk",
      created: 1700000000,
      model,
      choices: [],
      usage: { ...usage, total_tokens: usage.prompt_tokens + usage.completion_tokens },
    });
  }
  send("[DONE]");
  response.end();
}

function jsonReply(reply: ScriptedReply, model: string) {
  const usage =
    reply.kind === "text" && reply.usage ? reply.usage : { prompt_tokens: 7, completion_tokens: 3 };
  const message =
    reply.kind === "text"
      ? { role: "assistant", content: reply.pieces.join("") }
      : reply.kind === "tool_call"
        ? {
            role: "assistant",
            content: null,
            tool_calls: [
              {
                id: reply.id ?? "call_scripted_1",
                type: "function",
                function: { name: reply.name, arguments: JSON.stringify(reply.arguments) },
              },
            ],
          }
        : null;
  return {
    id: "chatcmpl-scripted",
    object: "chat.completion",
    created: 1700000000,
    model,
    choices: [
      {
        index: 0,
        message,
        logprobs: null,
        finish_reason: reply.kind === "tool_call" ? "tool_calls" : "stop",
      },
    ],
    usage: { ...usage, total_tokens: usage.prompt_tokens + usage.completion_tokens },
  };
}

export async function startUpstream(): Promise<ScriptedUpstream> {
  const queue: ScriptedReply[] = [];
  const server = await startRecordingServer(async (record, method, response) => {
    if (method !== "POST" || !record.path.endsWith("/chat/completions")) {
      response.writeHead(404).end("not found");
      return;
    }
    const body = record.body;
    const reply = queue.shift() ?? defaultReply;
    const model = typeof body.model === "string" ? body.model : "unknown";
    if (reply.kind === "error") {
      response.writeHead(reply.status, { "Content-Type": "text/plain" }).end(reply.body);
      return;
    }
    if (body.stream === true) {
      const options = body.stream_options as { include_usage?: boolean } | undefined;
      await streamReply(
        response,
        reply,
        model,
        options?.include_usage === true,
        () => response.destroyed,
      );
      return;
    }
    // A whole reply takes its time too: the pause applies once, up front.
    if (reply.kind === "text" && reply.delayMs) await sleep(reply.delayMs);
    if (response.destroyed) return;
    response.writeHead(200, { "Content-Type": "application/json" });
    response.end(JSON.stringify(jsonReply(reply, model)));
  });

  return {
    url: `http://127.0.0.1:${server.port}/v1`,
    requests: server.requests,
    enqueue: (...replies) => queue.push(...replies),
    ended: server.ended,
    stop: server.stop,
  };
}

// A scripted Anthropic Messages API server for tests: POST /v1/messages
// answers from a queue of scripted replies, as one JSON message or as the
// Messages event stream, and records every request (headers included).
import type { ServerResponse } from "node:http";
import { sleep, startRecordingServer, type RecordedRequest } from "./recording-server";
import type { ScriptedReply } from "./upstream";

export interface ScriptedAnthropic {
  /** Base URL for a provider of kind "anthropic" in the Gateway's settings. */
  url: string;
  requests: RecordedRequest[];
  enqueue(...replies: ScriptedReply[]): void;
  stop(): Promise<void>;
}

function usageOf(reply: ScriptedReply) {
  return reply.kind === "text" && reply.usage
    ? { input_tokens: reply.usage.prompt_tokens, output_tokens: reply.usage.completion_tokens }
    : { input_tokens: 9, output_tokens: 4 };
}

function message(reply: ScriptedReply, model: string) {
  const content =
    reply.kind === "text"
      ? [{ type: "text", text: reply.pieces.join("") }]
      : reply.kind === "tool_call"
        ? [
            {
              type: "tool_use",
              id: reply.id ?? "toolu_scripted_1",
              name: reply.name,
              input: reply.arguments,
            },
          ]
        : [];
  return {
    id: "msg_scripted",
    type: "message",
    role: "assistant",
    model,
    content,
    stop_reason: reply.kind === "tool_call" ? "tool_use" : "end_turn",
    stop_sequence: null,
    usage: usageOf(reply),
  };
}

async function stream(response: ServerResponse, reply: ScriptedReply, model: string) {
  response.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-cache" });
  const send = (event: string, data: Record<string, unknown>) =>
    response.write(`event: ${event}\ndata: ${JSON.stringify({ type: event, ...data })}\n\n`);
  const usage = usageOf(reply);
  send("message_start", {
    message: {
      ...message(reply, model),
      content: [],
      stop_reason: null,
      usage: { input_tokens: usage.input_tokens, output_tokens: 1 },
    },
  });
  send("ping", {});
  if (reply.kind === "text") {
    send("content_block_start", { index: 0, content_block: { type: "text", text: "" } });
    for (const piece of reply.pieces) {
      if (reply.delayMs) await sleep(reply.delayMs);
      if (response.destroyed) return;
      send("content_block_delta", { index: 0, delta: { type: "text_delta", text: piece } });
    }
    send("content_block_stop", { index: 0 });
  } else if (reply.kind === "tool_call") {
    // A short text block first, as Claude often writes before calling a tool.
    send("content_block_start", { index: 0, content_block: { type: "text", text: "" } });
    send("content_block_delta", { index: 0, delta: { type: "text_delta", text: "Checking." } });
    send("content_block_stop", { index: 0 });
    send("content_block_start", {
      index: 1,
      content_block: {
        type: "tool_use",
        id: reply.id ?? "toolu_scripted_1",
        name: reply.name,
        input: {},
      },
    });
    const text = JSON.stringify(reply.arguments);
    const cut = Math.floor(text.length / 2);
    for (const part of [text.slice(0, cut), text.slice(cut)]) {
      send("content_block_delta", {
        index: 1,
        delta: { type: "input_json_delta", partial_json: part },
      });
    }
    send("content_block_stop", { index: 1 });
  }
  send("message_delta", {
    delta: {
      stop_reason: reply.kind === "tool_call" ? "tool_use" : "end_turn",
      stop_sequence: null,
    },
    usage: { output_tokens: usage.output_tokens },
  });
  send("message_stop", {});
  response.end();
}

export async function startAnthropicUpstream(): Promise<ScriptedAnthropic> {
  const queue: ScriptedReply[] = [];
  const server = await startRecordingServer(async (record, method, response) => {
    if (method !== "POST" || record.path !== "/v1/messages") {
      response.writeHead(404).end("not found");
      return;
    }
    const body = record.body;
    const reply: ScriptedReply = queue.shift() ?? {
      kind: "text",
      pieces: ["Hello", " from", " Claude."],
      usage: { prompt_tokens: 12, completion_tokens: 3 },
    };
    const model = typeof body.model === "string" ? body.model : "unknown";
    if (reply.kind === "error") {
      response
        .writeHead(reply.status, { "Content-Type": "application/json" })
        .end(JSON.stringify({ type: "error", error: { type: "api_error", message: reply.body } }));
      return;
    }
    if (body.stream === true) {
      await stream(response, reply, model);
      return;
    }
    response.writeHead(200, { "Content-Type": "application/json" });
    response.end(JSON.stringify(message(reply, model)));
  });
  return {
    url: `http://127.0.0.1:${server.port}`,
    requests: server.requests,
    enqueue: (...replies) => queue.push(...replies),
    stop: server.stop,
  };
}

// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import type { LocalSettings } from "../../platform/settings/local-settings";
import { createChatStore, type ChatStore } from "./chat-store";
import {
  CONNECTION_FAILED,
  STOPPED_BEFORE_RUN,
  createTurnEngine,
  toRequestHistory,
  type ContextPreview,
  type ToolRunner,
  type ExecutionOutcome,
  type TurnEngineDeps,
} from "./turn-engine";
import {
  json,
  sse,
  sseEvent,
  startScriptedServer,
  textReply,
  toolCallsReply,
  type Reply,
} from "./testing/scripted-server";
import type { Message } from "./types";

function memorySettings(): LocalSettings {
  const map = new Map<string, string>();
  return {
    getItem: (k) => map.get(k) ?? null,
    setItem: (k, v) => void map.set(k, v),
    removeItem: (k) => void map.delete(k),
    readJson: (k, fallback) => {
      try {
        return map.has(k) ? JSON.parse(map.get(k)!) : fallback;
      } catch {
        return fallback;
      }
    },
    writeJson: (k, v) => void map.set(k, JSON.stringify(v)),
  };
}

let servers: { close(): Promise<void> }[] = [];
afterEach(async () => {
  await Promise.all(servers.map((s) => s.close()));
  servers = [];
  vi.restoreAllMocks();
});

const fakeTools = (
  calls: (name: string, args: Record<string, unknown>) => unknown,
): ToolRunner & { calls: string[] } => {
  const seen: string[] = [];
  return {
    calls: seen,
    getOpenAIToolDefinitions: () => [
      { type: "function", function: { name: "files__read", parameters: {} } },
    ],
    async callTool(name, args) {
      seen.push(name);
      return (await calls(name, args)) as never;
    },
  };
};

async function setup(
  replies: Reply[],
  opts: Partial<TurnEngineDeps> & { model?: string; store?: ChatStore } = {},
) {
  const server = await startScriptedServer(replies);
  servers.push(server);
  const store = opts.store ?? createChatStore(memorySettings());
  if (opts.model) store.getState().setModel(opts.model);
  const engine = createTurnEngine({
    store,
    fetch: (...a) => fetch(...a),
    connection: () => ({ gatewayUrl: server.url, apiKey: "zk_test" }),
    tools: () => null,
    skills: () => [],
    contextPreview: async () => ({
      markdown: "",
      hasInstitutional: false,
      hasEntity: false,
      hasProject: false,
    }),
    recordExecution: () => {},
    ...opts,
  });
  const contents = () => store.getState().messages.map((m) => m.content);
  return { server, store, engine, contents };
}

const TOOL_MODEL = "claude-sonnet-4-6";

describe("streamed turn", () => {
  it("posts the request in order and grows the reply piece by piece", async () => {
    const { server, store, engine, contents } = await setup([
      sse([sseEvent("Hel"), sseEvent("lo"), "data: [DONE]\n\n"], 20),
    ]);
    const seen: string[] = [];
    store.subscribe((s) => {
      const last = s.messages.at(-1);
      if (last?.role === "assistant" && last.isStreaming) seen.push(last.content);
    });

    await engine.send("  hi there \n");

    const req = server.requests[0];
    expect(req.url).toBe("/v1/chat/completions");
    expect(req.headers).toMatchObject({
      "content-type": "application/json",
      authorization: "Bearer zk_test",
      "x-runtime-mode": "chat",
    });
    expect(Object.keys(req.body)).toEqual(["messages", "stream", "model"]);
    expect(req.body).toEqual({
      messages: [{ role: "user", content: "hi there" }],
      stream: true,
      model: "minimax-m2.7:cloud",
    });
    expect(seen).toEqual(["", "Hel", "Hello"]);
    expect(contents()).toEqual(["hi there", "Hello"]);
    expect(store.getState().isStreaming).toBe(false);
    expect(store.getState().messages[1].isStreaming).toBe(false);
  });

  it("a tool-capable model with no ready server still streams without tools", async () => {
    const empty: ToolRunner = { getOpenAIToolDefinitions: () => [], callTool: vi.fn() };
    const { server, engine } = await setup([sse([sseEvent("ok")])], {
      model: TOOL_MODEL,
      tools: () => empty,
    });
    await engine.send("x");
    expect(server.requests[0].body).toEqual({
      messages: [{ role: "user", content: "x" }],
      stream: true,
      model: TOOL_MODEL,
    });
  });

  it("offers no tools to a model outside the table", async () => {
    const runner = fakeTools(() => ({ content: [] }));
    const { server, engine } = await setup([sse([sseEvent("ok")])], {
      model: "custom-model",
      tools: () => runner,
    });
    await engine.send("x");
    expect(server.requests[0].body.stream).toBe(true);
    expect(server.requests[0].body.tools).toBeUndefined();
  });
});

describe("execution log", () => {
  it.each<[string, Reply, string]>([
    ["a streamed reply", sse([sseEvent("Hello"), "data: [DONE]\n\n"]), "success"],
    ["a refused request", json({ error: "no" }, 402), "error 402"],
  ])("records one execution for %s", async (_n, reply, status) => {
    const records: ExecutionOutcome[] = [];
    const { engine } = await setup([reply], {
      model: "gpt-4o",
      recordExecution: (r) => records.push(r),
    });
    await engine.send("question");
    expect(records).toHaveLength(1);
    expect(records[0]).toMatchObject({
      entityName: "Chat",
      action: "chat",
      model: "gpt-4o",
      status,
    });
    expect(records[0].tokens).toBeGreaterThan(0);
  });
});

describe("failures", () => {
  it.each<[string, Reply, string[]]>([
    ["non-2xx status", json({ error: "bad key" }, 401), ["q", "Error 401"]],
    ["streamed reply with no text", sse(["data: [DONE]\n\n"]), ["q", "No response."]],
    ["a body that is not an event stream", json("<html>"), ["q", "No response."]],
    [
      "stream cut mid-body keeps the text so far",
      (res) => {
        res.writeHead(200, { "Content-Type": "text/event-stream" });
        res.write(sseEvent("partial"));
        setTimeout(() => res.socket?.destroy(), 30);
      },
      ["q", "partial", CONNECTION_FAILED],
    ],
  ])("streamed: %s", async (_n, reply, expected) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { store, engine, contents } = await setup([reply]);
    await engine.send("q");
    expect(contents()).toEqual(expected);
    expect(store.getState().isStreaming).toBe(false);
    expect(store.getState().messages.every((m) => !m.isStreaming)).toBe(true);
  });

  it.each<[string, Reply, string[]]>([
    ["no message in choices", json({ choices: [] }), ["q", "No response from model."]],
    ["empty content and no tool calls", textReply(""), ["q", "No response."]],
    ["null content and no tool calls", textReply(null), ["q", "No response."]],
    ["a plain answer", textReply("Done."), ["q", "Done."]],
    ["non-2xx status", json("{}", 500), ["q", "Error 500"]],
    ["a body that is not JSON", json("<html>"), ["q", "", CONNECTION_FAILED]],
  ])("with tools: %s", async (_n, reply, expected) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { engine, contents } = await setup([reply], {
      model: TOOL_MODEL,
      tools: () => fakeTools(() => ({ content: [] })),
    });
    await engine.send("q");
    expect(contents()).toEqual(expected);
  });

  it.each<[string, Reply, Partial<Message>]>([
    [
      "a text refusal keeps its words",
      (res) => {
        res.writeHead(502, { "Content-Type": "text/plain" });
        res.end("The provider for model x answered 500: overloaded");
      },
      { content: "Error 502", failure: "The provider for model x answered 500: overloaded" },
    ],
    [
      "a JSON refusal gives its message",
      json({ error: { message: "retry in 20s" } }, 429),
      { content: "Error 429", failure: "retry in 20s" },
    ],
    [
      "a huge refusal is cut to a readable size",
      json("x".repeat(100_000), 500),
      { content: "Error 500", failure: "x".repeat(4096) + "…" },
    ],
    ["a refusal with no body", json("", 503), { content: "Error 503", failure: undefined }],
    [
      "a stream the Gateway ends with an error keeps the text and is marked incomplete",
      sse([
        sseEvent("Lorem ipsum dolor sit amet,"),
        'data: {"error":{"message":"The model provider ended the stream early","type":"upstream_error"}}\n\n',
      ]),
      {
        content: "Lorem ipsum dolor sit amet,",
        failure: "The model provider ended the stream early",
        incomplete: true,
      },
    ],
  ])("the Gateway's explanation: %s", async (_n, reply, expected) => {
    const { store, engine } = await setup([reply]);
    await engine.send("q");
    const last = store.getState().messages.at(-1)!;
    expect({
      content: last.content,
      failure: last.failure,
      incomplete: last.incomplete,
    }).toEqual({ incomplete: undefined, ...expected });
  });

  it("Retry sends the last user message again as a new turn", async () => {
    const { server, engine, contents } = await setup([
      json("overloaded", 500),
      sse([sseEvent("Whole answer.")]),
    ]);
    await engine.send("What is new?");
    await engine.retry();
    expect(contents()).toEqual(["What is new?", "Error 500", "What is new?", "Whole answer."]);
    expect((server.requests[1].body.messages as unknown[]).at(-1)).toEqual({
      role: "user",
      content: "What is new?",
    });
  });

  it("a refused connection shows the fixed sentence and logs the error", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const store = createChatStore(memorySettings());
    const engine = createTurnEngine({
      store,
      fetch: (...a) => fetch(...a),
      connection: () => ({ gatewayUrl: "http://127.0.0.1:9", apiKey: "" }),
      tools: () => null,
      skills: () => [],
      contextPreview: vi.fn(),
      recordExecution: () => {},
    });
    await engine.send("q");
    expect(store.getState().messages.map((m) => [m.role, m.content, m.isStreaming])).toEqual([
      ["user", "q", undefined],
      ["assistant", "", false],
      ["assistant", CONNECTION_FAILED, undefined],
    ]);
    expect(error.mock.calls[0][0]).toBe("[ChatPanel] Error:");
    expect(store.getState().isStreaming).toBe(false);
  });
});

describe("request assembly", () => {
  it("puts skill, document and context preview first, then the mapped history", async () => {
    const store = createChatStore(memorySettings());
    const prior: Message[] = [
      { id: "1", role: "system", content: "[Document loaded: a.md (1.0 KB)]", createdAt: "" },
      { id: "2", role: "user", content: "earlier", createdAt: "" },
      { id: "3", role: "assistant", content: "Error 500", createdAt: "" },
      {
        id: "4",
        role: "assistant",
        content: "",
        createdAt: "",
        toolCalls: [{ id: "c1", type: "function", function: { name: "a__b", arguments: "{}" } }],
        toolCallStatus: "complete",
      },
      {
        id: "5",
        role: "tool",
        content: "result",
        createdAt: "",
        toolResults: [{ toolCallId: "c1", content: "result", isError: false }],
      },
    ];
    prior.forEach((m) => store.getState().addMessage(m));
    store.getState().setActiveSkill("s1");
    store.getState().setDocumentContext("DOC");
    store.getState().setActiveEntity("e1");
    store.getState().setActiveProject("p1");
    const preview = vi.fn(
      async (): Promise<ContextPreview> => ({
        markdown: "CTX",
        hasInstitutional: true,
        hasEntity: true,
        hasProject: true,
      }),
    );
    const { server, engine } = await setup([sse([sseEvent("ok")])], {
      store,
      skills: () => [{ id: "s1", systemPrompt: "Be brief." }],
      contextPreview: preview,
    });

    await engine.send("now");

    expect(preview).toHaveBeenCalledWith("e1", "p1");
    expect(server.requests[0].body.messages).toEqual([
      { role: "system", content: "Be brief." },
      { role: "system", content: "The user has loaded a document. Here is its content:\n\nDOC" },
      { role: "system", content: "CTX" },
      { role: "user", content: "earlier" },
      { role: "assistant", content: "Error 500" },
      { role: "assistant", content: null, tool_calls: prior[3].toolCalls },
      { role: "tool", tool_call_id: "c1", content: "result" },
      { role: "user", content: "now" },
    ]);
  });

  it.each<[string, Partial<TurnEngineDeps>]>([
    [
      "a skill missing from the library, and a failing preview",
      { skills: () => [], contextPreview: () => Promise.reject(new Error("404")) },
    ],
    [
      "a skill with an empty prompt, and an empty preview",
      { skills: () => [{ id: "s1", systemPrompt: "" }] },
    ],
  ])("adds no system message for %s", async (_n, deps) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const store = createChatStore(memorySettings());
    store.getState().setActiveSkill("s1");
    store.getState().setActiveEntity("e1");
    const { server, engine } = await setup([sse([sseEvent("ok")])], { store, ...deps });
    await engine.send("q");
    expect(server.requests[0].body.messages).toEqual([{ role: "user", content: "q" }]);
    if (warn.mock.calls.length)
      expect(warn.mock.calls[0][0]).toBe("[ChatPanel] context preview failed:");
  });

  it("maps tool messages without results and assistant text with tool calls", () => {
    const call = {
      id: "c",
      type: "function" as const,
      function: { name: "x__y", arguments: "{}" },
    };
    expect(
      toRequestHistory([
        { id: "a", role: "assistant", content: "let me look", createdAt: "", toolCalls: [call] },
        { id: "b", role: "tool", content: "orphan", createdAt: "" },
      ]),
    ).toEqual([
      { role: "assistant", content: "let me look", tool_calls: [call] },
      { role: "tool", content: "orphan" },
    ]);
  });

  it("ignores blank text and a send while a turn runs", async () => {
    const { server, engine, store } = await setup([sse([sseEvent("a"), sseEvent("b")], 30)]);
    await engine.send("   \n ");
    expect(server.requests).toHaveLength(0);
    const first = engine.send("one");
    await engine.send("two");
    await first;
    expect(server.requests).toHaveLength(1);
    expect(store.getState().messages.map((m) => m.content)).toEqual(["one", "ab"]);
  });
});

describe("tool passes", () => {
  it("calls tools in order, reports failures as results, and asks again without streaming", async () => {
    const runner = fakeTools((name) => {
      if (name === "files__fail") throw new Error("MCP server not ready");
      if (name === "files__flag")
        return { content: [{ type: "text", text: "denied" }], isError: true };
      return {
        content: [
          { type: "text", text: "one" },
          { type: "text", text: "two" },
          { type: "image", data: "…" },
        ],
      };
    });
    const { server, store, engine } = await setup(
      [
        toolCallsReply(
          [
            { id: "c1", name: "files__read", arguments: '{"path":"/a"}' },
            { id: "c2", name: "files__read", arguments: "{not json" },
            { id: "c3", name: "files__fail", arguments: "{}" },
            { id: "c4", name: "files__flag", arguments: "{}" },
          ],
          "Checking.",
        ),
        textReply("All done."),
      ],
      { model: TOOL_MODEL, tools: () => runner },
    );
    const statuses: (string | undefined)[] = [];
    store.subscribe((s) => {
      const status = s.messages.find((m) => m.toolCalls)?.toolCallStatus;
      if (status !== statuses.at(-1)) statuses.push(status);
    });

    await engine.send("read it");

    expect(runner.calls).toEqual(["files__read", "files__fail", "files__flag"]);
    expect(statuses).toEqual(["running", "complete"]);
    const tools = store.getState().messages.filter((m) => m.role === "tool");
    expect(
      tools.map((m) => [m.content, m.toolResults![0].toolCallId, m.toolResults![0].isError]),
    ).toEqual([
      ["one\ntwo\n[image]", "c1", false],
      [expect.stringMatching(/JSON/), "c2", true],
      ["MCP server not ready", "c3", true],
      ["denied", "c4", true],
    ]);
    expect(store.getState().messages.at(-1)!.content).toBe("All done.");

    expect(server.requests.map((r) => r.body.stream)).toEqual([false, false]);
    expect(Object.keys(server.requests[1].body)).toEqual([
      "messages",
      "stream",
      "model",
      "tools",
      "tool_choice",
    ]);
    const second = server.requests[1].body.messages as Record<string, unknown>[];
    expect(second.slice(1).map((m) => m.role)).toEqual([
      "assistant",
      "tool",
      "tool",
      "tool",
      "tool",
    ]);
    expect(second[1]).toMatchObject({
      content: "Checking.",
      tool_calls: [{ id: "c1" }, { id: "c2" }, { id: "c3" }, { id: "c4" }],
    });
    expect(second[2]).toEqual({ role: "tool", tool_call_id: "c1", content: "one\ntwo\n[image]" });
  });

  it("never sends an eleventh request", async () => {
    const runner = fakeTools(() => ({ content: [{ type: "text", text: "again" }] }));
    const { server, store, engine } = await setup(
      [toolCallsReply([{ id: "c", name: "files__read", arguments: "{}" }])],
      {
        model: TOOL_MODEL,
        tools: () => runner,
      },
    );
    await engine.send("loop");
    expect(server.requests).toHaveLength(10);
    const replies = store.getState().messages.filter((m) => m.role === "assistant");
    expect(replies).toHaveLength(10);
    expect(replies.every((m) => m.toolCallStatus === "complete" && !m.isStreaming)).toBe(true);
    expect(store.getState().messages.at(-1)!.role).toBe("tool");
    expect(store.getState().isStreaming).toBe(false);
  });

  it("New Chat during a turn sends later messages to the new conversation", async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const runner = fakeTools(async () => {
      await gate;
      return { content: [{ type: "text", text: "late" }] };
    });
    const { store, engine } = await setup(
      [toolCallsReply([{ id: "c", name: "files__read", arguments: "{}" }]), textReply("end")],
      {
        model: TOOL_MODEL,
        tools: () => runner,
      },
    );
    const turn = engine.send("q");
    await vi.waitFor(() => expect(runner.calls).toHaveLength(1));
    store.getState().newConversation();
    expect(store.getState().isStreaming).toBe(true);
    release();
    await turn;
    expect(store.getState().messages.map((m) => [m.role, m.content])).toEqual([
      ["tool", "late"],
      ["assistant", "end"],
    ]);
    expect(store.getState().savedConversations[0].messages.map((m) => m.role)).toEqual([
      "user",
      "assistant",
    ]);
  });
});

describe("stop", () => {
  it("ends a long stream, keeps its text with a stopped mark, and sends nothing more", async () => {
    const pieces = Array.from({ length: 200 }, (_, i) => sseEvent(`w${i} `));
    const { server, store, engine } = await setup([sse(pieces, 10)]);
    const turn = engine.send("long");
    await vi.waitFor(() => expect(store.getState().messages[1]?.content).toMatch(/w3 /));
    engine.stop();
    await turn;
    const reply = store.getState().messages[1];
    expect(reply).toMatchObject({ stopped: true, isStreaming: false });
    expect(reply.content).toMatch(/^w0 w1 w2 w3 /);
    expect(reply.content).not.toMatch(/w199/);
    expect(store.getState().messages).toHaveLength(2);
    expect(store.getState().isStreaming).toBe(false);
    expect(server.requests).toHaveLength(1);
  });

  it("lets the tool call in flight finish, answers the rest as stopped, and starts no further pass", async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const runner = fakeTools(async () => {
      await gate;
      return { content: [{ type: "text", text: "kept" }] };
    });
    const { server, store, engine } = await setup(
      [
        toolCallsReply([
          { id: "c1", name: "files__read", arguments: "{}" },
          { id: "c2", name: "files__read", arguments: "{}" },
        ]),
        textReply("never"),
      ],
      { model: TOOL_MODEL, tools: () => runner },
    );
    const turn = engine.send("q");
    await vi.waitFor(() => expect(runner.calls).toHaveLength(1));
    engine.stop();
    release();
    await turn;
    expect(runner.calls).toHaveLength(1);
    expect(server.requests).toHaveLength(1);
    const tools = store.getState().messages.filter((m) => m.role === "tool");
    expect(tools.map((m) => m.content)).toEqual(["kept", STOPPED_BEFORE_RUN]);
    expect(store.getState().messages.find((m) => m.toolCalls)!.toolCallStatus).toBe("complete");
    expect(store.getState().isStreaming).toBe(false);
  });

  it("before the reply starts leaves an empty stopped reply", async () => {
    const { store, engine } = await setup([() => {}]);
    const turn = engine.send("q");
    await vi.waitFor(() => expect(store.getState().messages).toHaveLength(2));
    engine.stop();
    await turn;
    expect(store.getState().messages[1]).toMatchObject({
      content: "",
      stopped: true,
      isStreaming: false,
    });
    expect(store.getState().messages).toHaveLength(2);
  });
});

import { completions } from "./api";
import type { ChatStore } from "./chat-store";
import { newId, nowIso } from "../../platform/ids";
import { modelSupportsTools } from "./models";
import { readFailureMessage } from "./error-body";
import { StreamReader } from "./stream-reader";
import type { Message, ToolCall } from "./types";
import { errorText } from "../../platform/error-text";

export const MAX_PASSES = 10;
export const CONNECTION_FAILED = "Connection failed. Check gateway URL and API key.";
export const NO_RESPONSE = "No response.";
export const NO_RESPONSE_FROM_MODEL = "No response from model.";
export const STOPPED_BEFORE_RUN = "Stopped before this tool ran.";

export interface OpenAITool {
  type: "function";
  function: { name: string; description?: string; parameters?: unknown };
}

export interface ToolCallResult {
  content?: unknown;
  isError?: boolean;
}

/** The part of the `McpManager` that a turn needs. */
export interface ToolRunner {
  getOpenAIToolDefinitions(): OpenAITool[] | Promise<OpenAITool[]>;
  callTool(name: string, args: Record<string, unknown>): Promise<ToolCallResult>;
}

export interface ContextPreview {
  markdown: string;
  hasInstitutional: boolean;
  hasEntity: boolean;
  hasProject: boolean;
}

export interface TurnEngineDeps {
  store: ChatStore;
  fetch: typeof fetch;
  connection(): { gatewayUrl: string; apiKey: string };
  tools(): ToolRunner | null;
  skills(): readonly { id: string; systemPrompt?: string | null }[];
  contextPreview(entityId: string | null, projectId: string | null): Promise<ContextPreview>;
  /** Called once per completed request with its outcome (the local execution log). */
  recordExecution(record: ExecutionOutcome): void;
}

export interface ExecutionOutcome {
  entityName: string;
  action: string;
  model: string;
  tokens: number;
  status: string;
}

// Streams report no usage to the chat, so tokens are estimated the way the
// Gateway does for providers that report none: about four characters each.
function estimateTokens(...texts: string[]): number {
  return Math.ceil(texts.reduce((sum, text) => sum + text.length, 0) / 4);
}

export type RequestMessage =
  | { role: "system" | "user" | "assistant"; content: string }
  | { role: "assistant"; content: string | null; tool_calls: ToolCall[] }
  | { role: "tool"; tool_call_id: string; content: string };

export interface TurnEngine {
  /** Resolves when the turn has ended; never rejects. Does nothing while a turn runs. */
  send(text: string): Promise<void>;
  /** Ends the running turn after the request or tool call in flight; keeps what arrived. */
  stop(): void;
  /** Sends the last user message again as a new turn. */
  retry(): Promise<void>;
}

export function toRequestHistory(messages: readonly Message[]): RequestMessage[] {
  const out: RequestMessage[] = [];
  for (const m of messages) {
    if (m.role === "system") continue;
    if (m.toolCalls && m.toolCalls.length > 0) {
      out.push({ role: "assistant", content: m.content || null, tool_calls: m.toolCalls });
    } else if (m.role === "tool" && m.toolResults && m.toolResults.length > 0) {
      out.push({ role: "tool", tool_call_id: m.toolResults[0].toolCallId, content: m.content });
    } else {
      out.push({ role: m.role, content: m.content } as RequestMessage);
    }
  }
  return out;
}

export function toolResultText(result: ToolCallResult): string {
  if (!Array.isArray(result.content)) throw new Error("Tool result has no content list");
  return result.content
    .map((item: { type?: unknown; text?: unknown }) =>
      item?.type === "text" ? String(item.text ?? "") : `[${String(item?.type)}]`,
    )
    .join("\n");
}

interface AssistantReply {
  content?: string | null;
  tool_calls?: ToolCall[];
}

class Stopped extends Error {}

export function createTurnEngine(deps: TurnEngineDeps): TurnEngine {
  let controller: AbortController | null = null;

  const state = () => deps.store.getState();

  async function buildSystemContext(
    skillId: string | null,
    documentContext: string | null,
    entityId: string | null,
    projectId: string | null,
  ): Promise<RequestMessage[]> {
    const out: RequestMessage[] = [];
    const prompt = skillId ? deps.skills().find((s) => s.id === skillId)?.systemPrompt : undefined;
    if (prompt) out.push({ role: "system", content: prompt });
    if (documentContext) {
      out.push({
        role: "system",
        content: `The user has loaded a document. Here is its content:\n\n${documentContext}`,
      });
    }
    if (entityId || projectId) {
      try {
        const markdown = (await deps.contextPreview(entityId, projectId))?.markdown;
        if (typeof markdown === "string" && markdown)
          out.push({ role: "system", content: markdown });
      } catch (error) {
        console.warn("[ChatPanel] context preview failed:", error);
      }
    }
    return out;
  }

  async function callOne(
    runner: ToolRunner | null,
    call: ToolCall,
  ): Promise<{ text: string; isError: boolean }> {
    try {
      if (!runner)
        throw new Error(
          "No MCP server found for tool prefix: " + call.function.name.split("__")[0],
        );
      const args = JSON.parse(call.function.arguments) as Record<string, unknown>;
      const result = await runner.callTool(call.function.name, args);
      return { text: toolResultText(result), isError: result.isError === true };
    } catch (error) {
      return { text: errorText(error), isError: true };
    }
  }

  async function runTurn(text: string, signal: AbortSignal): Promise<void> {
    const {
      messages,
      activeSkillId,
      documentContext,
      activeEntityId,
      activeProjectId,
      currentModel,
    } = state();
    const userMessage: Message = { id: newId(), role: "user", content: text, createdAt: nowIso() };
    state().addMessage(userMessage);
    state().setStreaming(true);

    let placeholder: string | null = null;
    try {
      const { gatewayUrl, apiKey } = deps.connection();
      const runner = modelSupportsTools(currentModel) ? deps.tools() : null;
      const tools = runner ? await runner.getOpenAIToolDefinitions() : [];
      const offerTools = tools.length > 0;

      const request: RequestMessage[] = [
        ...(await buildSystemContext(
          activeSkillId,
          documentContext,
          activeEntityId,
          activeProjectId,
        )),
        ...toRequestHistory([...messages, userMessage]),
      ];
      if (signal.aborted) throw new Stopped();

      for (let pass = 0; pass < MAX_PASSES; pass++) {
        const replyId: string = newId();
        placeholder = replyId;
        state().addMessage({
          id: replyId,
          role: "assistant",
          content: "",
          createdAt: nowIso(),
          isStreaming: true,
        });

        const body: Record<string, unknown> = {
          messages: request,
          stream: !offerTools,
          model: currentModel,
        };
        if (offerTools) {
          body.tools = tools;
          body.tool_choice = "auto";
        }
        const response = await deps.fetch(gatewayUrl + completions.path, {
          method: "POST",
          headers: {
            "Content-Type": "application/json",
            Authorization: `Bearer ${apiKey}`,
            "X-Runtime-Mode": "chat",
          },
          body: JSON.stringify(body),
          signal,
        });

        const requestText = JSON.stringify(request);
        const record = (status: string, reply: string) =>
          deps.recordExecution({
            entityName: "Chat",
            action: "chat",
            model: currentModel,
            tokens: estimateTokens(requestText, reply),
            status,
          });

        if (!response.ok) {
          const failure = await readFailureMessage(response);
          record(`error ${response.status}`, "");
          state().updateMessage(replyId, {
            content: `Error ${response.status}`,
            isStreaming: false,
            ...(failure ? { failure } : {}),
          });
          placeholder = null;
          return;
        }

        if (!offerTools && response.body) {
          let reply = "";
          let failure: string | null = null;
          const reader = new StreamReader(
            (piece) => {
              reply += piece;
              state().updateMessage(replyId, { content: reply, isStreaming: true });
            },
            (message) => {
              failure ??= message;
            },
          );
          const bodyReader = response.body.getReader();
          for (;;) {
            const { done, value } = await bodyReader.read();
            if (done) break;
            reader.push(value);
          }
          reader.finish();
          record(failure === null ? "success" : "error", reply);
          state().updateMessage(replyId, {
            content: reply || NO_RESPONSE,
            isStreaming: false,
            ...(failure !== null ? { failure, incomplete: true } : {}),
          });
          placeholder = null;
          return;
        }

        const json = (await response.json()) as { choices?: { message?: AssistantReply }[] } | null;
        const message = json?.choices?.[0]?.message;
        record(message ? "success" : "error", message?.content ?? "");
        if (!message) {
          state().updateMessage(replyId, { content: NO_RESPONSE_FROM_MODEL, isStreaming: false });
          placeholder = null;
          return;
        }
        if (!Array.isArray(message.tool_calls) || message.tool_calls.length === 0) {
          state().updateMessage(replyId, {
            content: message.content || NO_RESPONSE,
            isStreaming: false,
          });
          placeholder = null;
          return;
        }

        const calls = message.tool_calls;
        state().updateMessage(replyId, {
          content: message.content ?? "",
          isStreaming: false,
          toolCalls: calls,
          toolCallStatus: "running",
        });
        placeholder = null;
        request.push({ role: "assistant", content: message.content ?? null, tool_calls: calls });

        for (const call of calls) {
          // A call already sent finishes; the ones after a stop still get an
          // answer so the history stays one the model accepts next turn.
          const outcome = signal.aborted
            ? { text: STOPPED_BEFORE_RUN, isError: true }
            : await callOne(runner, call);
          state().addMessage({
            id: newId(),
            role: "tool",
            content: outcome.text,
            createdAt: nowIso(),
            toolResults: [{ toolCallId: call.id, content: outcome.text, isError: outcome.isError }],
          });
          request.push({ role: "tool", tool_call_id: call.id, content: outcome.text });
        }
        state().updateMessage(replyId, { toolCallStatus: "complete" });
        if (signal.aborted) throw new Stopped();
      }
    } catch (error) {
      if (signal.aborted) {
        if (placeholder) state().updateMessage(placeholder, { isStreaming: false, stopped: true });
        return;
      }
      console.error("[ChatPanel] Error:", error);
      if (placeholder) state().updateMessage(placeholder, { isStreaming: false });
      state().addMessage({
        id: newId(),
        role: "assistant",
        content: CONNECTION_FAILED,
        createdAt: nowIso(),
      });
    }
  }

  async function send(raw: string): Promise<void> {
    const text = raw.trim();
    if (!text || state().isStreaming) return;
    const current = new AbortController();
    controller = current;
    try {
      await runTurn(text, current.signal);
    } finally {
      if (controller === current) controller = null;
      state().setStreaming(false);
    }
  }

  return {
    send,
    stop() {
      controller?.abort();
    },
    retry() {
      const last = state().messages.findLast((m) => m.role === "user");
      return last ? send(last.content) : Promise.resolve();
    },
  };
}

import { Wrench } from "lucide-react";
import { memo, useEffect, useState } from "react";
import { LazySlot, lazyNamed } from "../../../components";
import { relativeTime } from "../../../components/relative-time";
import { ToolCallCard } from "./ToolCallCard";
import { useChatServices } from "../services";
import type { Message } from "../types";

// The Markdown stack (parser, sanitiser, highlighter) stays out of the
// start; the panel asks for it once it is drawn, and a reply drawn before it
// arrives shows as plain text meanwhile.
export const MarkdownView = lazyNamed(() => import("./MarkdownView"), "MarkdownView");

const ASSISTANT_LETTER = "Zenlark".charAt(0).toUpperCase();

function CopyButton({ text }: { text: string }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 1500);
    return () => clearTimeout(timer);
  }, [copied]);
  return (
    <button
      type="button"
      className="zl-chat-copy"
      onClick={() =>
        void navigator.clipboard.writeText(text).then(
          () => setCopied(true),
          (error: unknown) => console.warn("[ChatPanel] copy failed:", error),
        )
      }
    >
      {copied ? "Copied!" : "Copy"}
    </button>
  );
}

function Dots() {
  return (
    <span className="zl-chat-dots" role="status" aria-label="Waiting for the reply">
      <span />
      <span />
      <span />
    </span>
  );
}

function ToolResultItem({ message }: { message: Message }) {
  const failed = message.toolResults?.[0]?.isError === true;
  return (
    <div className="zl-chat-row">
      <Wrench
        size={16}
        className={failed ? "zl-chat-tool-icon zl-chat-err" : "zl-chat-tool-icon zl-chat-ok"}
        aria-hidden="true"
      />
      <div className={`zl-chat-toolresult${failed ? " zl-chat-toolresult-error" : ""}`}>
        <div className="zl-chat-toolresult-title">Tool Result{failed ? " — Error" : ""}</div>
        <pre>{message.content}</pre>
      </div>
    </div>
  );
}

function ToolCallsItem({ message }: { message: Message }) {
  const running =
    message.toolCallStatus === "running" || (message.toolCallStatus as string) === "pending";
  return (
    <div className="zl-chat-row">
      <span className="zl-chat-avatar zl-chat-avatar-assistant" aria-hidden="true">
        {ASSISTANT_LETTER}
      </span>
      <div className="zl-chat-toolcalls">
        {message.content && <p className="zl-chat-plain">{message.content}</p>}
        {message.toolCalls!.map((call) => (
          <ToolCallCard key={call.id} call={call} running={running} />
        ))}
      </div>
    </div>
  );
}

const CUT_OFF = "The answer was cut off: ";

/** Why a reply failed or stopped short, in the Gateway's words, with a way to ask again. */
function FailureNote({ message }: { message: Message }) {
  const { engine, store } = useChatServices();
  const busy = store((s) => s.isStreaming);
  return (
    <div className="zl-chat-failure" role="alert">
      <span>{message.incomplete ? CUT_OFF + message.failure : message.failure}</span>
      <button
        type="button"
        className="zl-chat-retry"
        disabled={busy}
        onClick={() => void engine.retry()}
      >
        Retry
      </button>
    </div>
  );
}

function BubbleItem({ message }: { message: Message }) {
  const isUser = message.role === "user";
  const waiting = message.isStreaming === true && message.content === "";
  const plain = <p className="zl-chat-plain">{message.content}</p>;
  return (
    <div className={`zl-chat-row${isUser ? " zl-chat-row-user" : ""}`}>
      <span
        className={`zl-chat-avatar zl-chat-avatar-${isUser ? "user" : "assistant"}`}
        aria-hidden="true"
      >
        {isUser ? "U" : ASSISTANT_LETTER}
      </span>
      <div
        className={`zl-chat-bubble zl-chat-bubble-${isUser ? "user" : "assistant"}`}
        aria-busy={message.isStreaming || undefined}
        tabIndex={0}
        aria-label={isUser ? "You said" : "Reply"}
      >
        {waiting ? (
          <Dots />
        ) : isUser ? (
          plain
        ) : (
          // Plain text until the Markdown view arrives, and for good if it cannot.
          <LazySlot loading={plain} failed={plain}>
            <MarkdownView source={message.content} />
          </LazySlot>
        )}
        {message.stopped && <span className="zl-chat-stopped">stopped</span>}
        {message.failure && <FailureNote message={message} />}
        <div className="zl-chat-meta">
          <time className="zl-chat-time" dateTime={message.createdAt}>
            {relativeTime(message.createdAt)}
          </time>
          {!isUser && message.content && <CopyButton text={message.content} />}
        </div>
      </div>
    </div>
  );
}

export const MessageItem = memo(function MessageItem({ message }: { message: Message }) {
  if (message.role === "tool") return <ToolResultItem message={message} />;
  if (message.toolCalls && message.toolCalls.length > 0) return <ToolCallsItem message={message} />;
  if (message.role === "system") return <p className="zl-chat-note">{message.content}</p>;
  return <BubbleItem message={message} />;
});

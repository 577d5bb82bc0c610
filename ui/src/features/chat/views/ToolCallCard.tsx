import { Check, ChevronRight } from "lucide-react";
import { useId, useState } from "react";
import type { ToolCall } from "../types";

function prettyArguments(text: string): string {
  try {
    return JSON.stringify(JSON.parse(text), null, 2);
  } catch {
    return text;
  }
}

export function ToolCallCard({ call, running }: { call: ToolCall; running: boolean }) {
  const [open, setOpen] = useState(false);
  const bodyId = useId();
  return (
    <div className="zl-chat-toolcard">
      <button
        type="button"
        className="zl-chat-toolcard-head"
        aria-expanded={open}
        aria-controls={bodyId}
        onClick={() => setOpen((o) => !o)}
      >
        {running ? (
          <span className="zl-spinner" role="status" aria-label="Running" />
        ) : (
          <Check size={14} className="zl-chat-ok" aria-label="Done" />
        )}
        <code>{call.function.name}</code>
        <ChevronRight size={14} className={open ? "zl-chat-chevron-open" : ""} aria-hidden="true" />
      </button>
      {open && (
        <pre id={bodyId} className="zl-chat-toolcard-body">
          {prettyArguments(call.function.arguments)}
        </pre>
      )}
    </div>
  );
}

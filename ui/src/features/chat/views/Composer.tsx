import { ArrowUp, Paperclip, Square } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import { onComposerFocusRequest } from "../composer-focus";
import { DOCUMENT_ACCEPT } from "../document-loader";
import { useChatServices } from "../services";

const MAX_HEIGHT = 120;

export function Composer({ onAttach }: { onAttach(file: File): void }) {
  const { store, engine } = useChatServices();
  const streaming = useStore(store, (s) => s.isStreaming);
  const [text, setText] = useState("");
  const area = useRef<HTMLTextAreaElement>(null);
  const picker = useRef<HTMLInputElement>(null);

  useLayoutEffect(() => {
    const node = area.current;
    if (!node) return;
    node.style.height = "auto";
    node.style.height = `${Math.min(node.scrollHeight, MAX_HEIGHT)}px`;
  }, [text]);

  // The box is disabled during a turn, which drops its focus; when the turn
  // ends it takes it back, so the next keystrokes land somewhere.
  const wasStreaming = useRef(streaming);
  useEffect(() => {
    if (wasStreaming.current && !streaming) area.current?.focus();
    wasStreaming.current = streaming;
  }, [streaming]);
  useEffect(() => onComposerFocusRequest(() => area.current?.focus()), []);

  const canSend = text.trim() !== "" && !streaming;
  const send = () => {
    if (!canSend) return;
    setText("");
    void engine.send(text);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      send();
    }
  };

  return (
    <div className="zl-chat-composer">
      <button
        type="button"
        className="zl-chat-icon-btn"
        title="Attach file"
        aria-label="Attach file"
        onClick={() => picker.current?.click()}
      >
        <Paperclip size={16} aria-hidden="true" />
      </button>
      <input
        ref={picker}
        type="file"
        accept={DOCUMENT_ACCEPT}
        hidden
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = "";
          if (file) onAttach(file);
        }}
      />
      <textarea
        ref={area}
        rows={1}
        value={text}
        disabled={streaming}
        aria-label="Message"
        placeholder="Type a message... (Enter to send, Shift+Enter for newline)"
        onChange={(e) => setText(e.target.value)}
        onKeyDown={onKeyDown}
      />
      {streaming ? (
        <button
          type="button"
          className="zl-chat-icon-btn zl-chat-stop"
          title="Stop"
          aria-label="Stop"
          onClick={() => engine.stop()}
        >
          <Square size={14} fill="currentColor" aria-hidden="true" />
        </button>
      ) : (
        <button
          type="button"
          className={`zl-chat-icon-btn zl-chat-send${canSend ? " zl-chat-send-ready" : ""}`}
          title="Send message"
          aria-label="Send message"
          disabled={!canSend}
          onClick={send}
        >
          <ArrowUp size={16} aria-hidden="true" />
        </button>
      )}
    </div>
  );
}

import { useEffect, useLayoutEffect, useRef, useState, type DragEvent } from "react";
import type { ChatStore } from "../chat-store";
import { ChatHeader } from "./ChatHeader";
import { Composer } from "./Composer";
import { ContextPreviewDialog } from "./ContextPreviewDialog";
import { MarkdownView, MessageItem } from "./MessageItem";
import { usePanelHeight } from "./ResizeStrip";
import { loadDocument } from "../document-loader";
import { useChatServices } from "../services";
import type { ContextPreview } from "../turn-engine";
import type { Message } from "../types";
import "./chat.css";
import { errorText } from "../../../platform/error-text";

/**
 * The store's messages, redrawn at most once per frame while a reply grows:
 * pieces arrive faster than the screen refreshes, and drawing each one would
 * only be thrown away. Added or removed messages show at once.
 */
function useMessagesPerFrame(store: ChatStore): Message[] {
  const [messages, setMessages] = useState(() => store.getState().messages);
  useEffect(() => {
    let frame = 0;
    const flush = () => {
      frame = 0;
      setMessages(store.getState().messages);
    };
    const unsubscribe = store.subscribe((state, previous) => {
      if (state.messages === previous.messages) return;
      if (state.messages.length !== previous.messages.length) {
        cancelAnimationFrame(frame);
        flush();
      } else if (!frame) {
        frame = requestAnimationFrame(flush);
      }
    });
    flush();
    return () => {
      unsubscribe();
      cancelAnimationFrame(frame);
    };
  }, [store]);
  return messages;
}

// Within this distance of the end the list counts as at the end, so a
// reply keeps being followed despite rounding and a last partial line.
const END_SLACK_PX = 40;

function atEnd(node: HTMLElement): boolean {
  return node.scrollHeight - node.scrollTop - node.clientHeight <= END_SLACK_PX;
}

/**
 * Follows a growing reply only while the list is at its end: scrolling up
 * stops following, and "Jump to latest" shows while new text arrives out of
 * view. A message the user sends always brings the end into view.
 */
function MessageList() {
  const { store } = useChatServices();
  const messages = useMessagesPerFrame(store);
  const list = useRef<HTMLDivElement>(null);
  const following = useRef(true);
  // Where the last follow left the list. The scroll event of a move away
  // arrives a frame late; without this a piece landing in between would
  // pull the list back to the end and undo the user's scroll.
  const followedTop = useRef(0);
  const [unseen, setUnseen] = useState(false);

  const scrollToEnd = () => {
    const node = list.current;
    if (!node) return;
    node.scrollTop = node.scrollHeight;
    followedTop.current = node.scrollTop;
    following.current = true;
  };

  useLayoutEffect(() => {
    const node = list.current;
    const movedUp = node && !atEnd(node) && node.scrollTop + END_SLACK_PX < followedTop.current;
    if (movedUp) following.current = false;
    if (following.current || messages.at(-1)?.role === "user") scrollToEnd();
  }, [messages]);

  useEffect(
    () =>
      store.subscribe((state, previous) => {
        if (state.messages === previous.messages) return;
        const sent = state.messages.at(-1)?.role === "user";
        setUnseen(!following.current && !sent);
      }),
    [store],
  );

  return (
    <div className="zl-chat-list-wrap">
      <div
        ref={list}
        className="zl-chat-list"
        role="log"
        aria-label="Conversation"
        tabIndex={0}
        onScroll={(e) => {
          following.current = atEnd(e.currentTarget);
          if (following.current) setUnseen(false);
        }}
      >
        {messages.length === 0 ? (
          <p className="zl-chat-empty">Start a conversation or drag a document here...</p>
        ) : (
          messages.map((m) => (
            <div key={m.id} className="zl-chat-enter">
              <MessageItem message={m} />
            </div>
          ))
        )}
      </div>
      {unseen && (
        <button
          type="button"
          className="zl-chat-jump"
          onClick={() => {
            scrollToEnd();
            setUnseen(false);
          }}
        >
          Jump to latest
        </button>
      )}
    </div>
  );
}

function normalizePreview(data: Partial<ContextPreview> | null | undefined): ContextPreview {
  return {
    markdown: typeof data?.markdown === "string" ? data.markdown : "",
    hasInstitutional: data?.hasInstitutional === true,
    hasEntity: data?.hasEntity === true,
    hasProject: data?.hasProject === true,
  };
}

/** The one chat, under the tab area on every tab. */
export function ChatPanel() {
  const services = useChatServices();
  const { store } = services;
  const [dragging, setDragging] = useState(false);
  const [preview, setPreview] = useState<ContextPreview | null>(null);
  const [previewLoading, setPreviewLoading] = useState(false);
  const { height, strip } = usePanelHeight();
  useEffect(() => MarkdownView.preload(), []);

  const attach = (file: File) => {
    loadDocument(file, store).catch((error: unknown) =>
      console.error("[ChatPanel] reading the file failed:", error),
    );
  };

  const openPreview = async () => {
    const { activeEntityId, activeProjectId } = store.getState();
    setPreviewLoading(true);
    try {
      setPreview(normalizePreview(await services.contextPreview(activeEntityId, activeProjectId)));
    } catch (error) {
      const message = errorText(error);
      setPreview({
        markdown: `Error: ${message}`,
        hasInstitutional: false,
        hasEntity: false,
        hasProject: false,
      });
    } finally {
      setPreviewLoading(false);
    }
  };

  const dragProps = {
    onDragOver: (e: DragEvent) => {
      if (!e.dataTransfer.types.includes("Files")) return;
      e.preventDefault();
      setDragging(true);
    },
    onDragLeave: (e: DragEvent) => {
      if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setDragging(false);
    },
    onDrop: (e: DragEvent) => {
      e.preventDefault();
      setDragging(false);
      const file = e.dataTransfer.files[0];
      if (file) attach(file);
    },
  };

  return (
    <section
      className={`zl-chat${dragging ? " zl-chat-dragging" : ""}`}
      style={{ height }}
      aria-label="Chat"
      {...dragProps}
    >
      {strip}
      <ChatHeader onPreview={() => void openPreview()} previewLoading={previewLoading} />
      <MessageList />
      <Composer onAttach={attach} />
      {dragging && <div className="zl-chat-drop">Drop file to add as chat context</div>}
      <ContextPreviewDialog preview={preview} onClose={() => setPreview(null)} />
    </section>
  );
}

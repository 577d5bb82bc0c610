import { Clock } from "lucide-react";
import { modelDisplayName } from "../model-name";
import { useChatStore } from "../use-chat-store";

/** The status bar's part for the chat: the model in use and the message count. */
export function ChatStatus() {
  const model = useChatStore((s) => s.currentModel);
  const count = useChatStore((s) => s.messages.length);
  return (
    <>
      <span className="zl-status-sep" aria-hidden="true">
        |
      </span>
      <span className="zl-status-item">
        <Clock size={11} aria-hidden="true" />
        {modelDisplayName(model)}
      </span>
      <span className="zl-status-sep" aria-hidden="true">
        |
      </span>
      <span className="zl-status-item">{count} msg</span>
    </>
  );
}

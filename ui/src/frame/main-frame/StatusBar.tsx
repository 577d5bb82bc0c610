import { Clock } from "lucide-react";
import { useChatStore } from "../../features/chat/use-chat-store";
import { APP_VERSION } from "../defaults";
import { useSessionStore } from "../session-store";
import { modelDisplayName } from "../../features/chat/model-name";

export function StatusBar() {
  const signedIn = useSessionStore((s) => s.isAuthenticated);
  const model = useChatStore((s) => s.currentModel);
  const count = useChatStore((s) => s.messages.length);
  return (
    <footer className="zl-statusbar">
      <span className="zl-status-item">
        <span
          className={`zl-status-dot${signedIn ? " zl-status-dot-on" : ""}`}
          aria-hidden="true"
        />
        {signedIn ? "Connected" : "Disconnected"}
      </span>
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
      <span className="zl-status-version">Zenlark v{APP_VERSION}</span>
    </footer>
  );
}

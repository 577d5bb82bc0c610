import { createElement } from "react";
import { useRegistry } from "../../app/registry";
import { APP_VERSION } from "../defaults";
import { useSessionStore } from "../session-store";
import { refreshSession } from "../session-check";
import { useReachability } from "../../platform/gateway/reachability";

function UnreachableItem() {
  const unreachable = useReachability((r) => r.unreachable);
  if (!unreachable) return null;
  return (
    <span className="zl-status-item zl-status-unreachable" role="status">
      Gateway unreachable
      <button type="button" className="zl-status-retry" onClick={() => void refreshSession()}>
        Retry
      </button>
    </span>
  );
}

export function StatusBar() {
  const signedIn = useSessionStore((s) => s.isAuthenticated);
  const items = useRegistry((r) => r.statusItems);
  return (
    <footer className="zl-statusbar">
      <span className="zl-status-item">
        <span
          className={`zl-status-dot${signedIn ? " zl-status-dot-on" : ""}`}
          aria-hidden="true"
        />
        {signedIn ? "Connected" : "Disconnected"}
      </span>
      <UnreachableItem />
      {items.map((item, i) => createElement(item, { key: i }))}
      <span className="zl-status-version">Zenlark v{APP_VERSION}</span>
    </footer>
  );
}

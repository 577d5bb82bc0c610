import { useRunNotices } from "../run-notices";
import "./editors.css";

/** The in-window notices of runs that ended out of view. */
export function RunNotices() {
  const notices = useRunNotices((s) => s.notices);
  if (notices.length === 0) return null;
  return (
    <div className="zl-toasts" role="status" aria-live="polite">
      {notices.map((n) => (
        <div key={n.id} className="zl-toast">
          {n.text}
        </div>
      ))}
    </div>
  );
}

import { runUndo, useUndoNotice } from "../../app/undo-notice";

export function UndoNotice() {
  const notice = useUndoNotice((s) => s.notice);
  if (!notice) return null;
  return (
    <div className="zl-undo-notice" role="status">
      <span>{notice.text}</span>
      <button type="button" className="zl-undo-action" onClick={runUndo}>
        Undo
      </button>
    </div>
  );
}

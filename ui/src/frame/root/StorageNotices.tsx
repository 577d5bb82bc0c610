// Storage problems the user must know about (settings that cannot be loaded
// or saved, secrets that will not outlive the run), above every view.
import { X } from "lucide-react";
import { useCover } from "../../components";
import { useStorageStatus } from "../../platform/settings/storage-status";
import "./storage-notices.css";

export function StorageNotices() {
  const notices = useStorageStatus((s) => s.notices);
  const dismiss = useStorageStatus((s) => s.dismiss);
  useCover(notices.length > 0);
  if (notices.length === 0) return null;
  return (
    <div className="zl-storage-notices">
      {notices.map((notice) => (
        <div key={notice.kind} className="zl-storage-notice" role="alert">
          <span>{notice.text}</span>
          <button
            type="button"
            className="zl-storage-notice-close"
            aria-label="Dismiss"
            onClick={() => dismiss(notice.kind)}
          >
            <X size={14} aria-hidden="true" />
          </button>
        </div>
      ))}
    </div>
  );
}

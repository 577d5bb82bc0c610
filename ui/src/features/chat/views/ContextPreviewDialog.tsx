import { Button, Modal } from "../../../components";
import type { ContextPreview } from "../turn-engine";

function Flag({ on, label }: { on: boolean; label: string }) {
  return (
    <span className={on ? "zl-chat-flag-on" : undefined}>{(on ? "✓" : "·") + ` ${label}`}</span>
  );
}

export function ContextPreviewDialog({
  preview,
  onClose,
}: {
  preview: ContextPreview | null;
  onClose(): void;
}) {
  return (
    <Modal
      open={preview !== null}
      onClose={onClose}
      title="Context preview"
      size="lg"
      footer={
        <Button variant="secondary" onClick={onClose}>
          Close
        </Button>
      }
    >
      {preview && (
        <>
          <div className="zl-chat-preview-flags">
            <Flag on={preview.hasInstitutional} label="institutional" />
            <Flag on={preview.hasEntity} label="entity" />
            <Flag on={preview.hasProject} label="project" />
            <span>{`· ${preview.markdown.length} chars`}</span>
          </div>
          <pre className="zl-chat-preview-text">
            {preview.markdown || "(empty — no context layers loaded)"}
          </pre>
        </>
      )}
    </Modal>
  );
}

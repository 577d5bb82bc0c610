import { Button, Modal } from "../../components";
import { ProductMark } from "../brand";
import { APP_VERSION } from "../defaults";

export function AboutDialog({ open, onClose }: { open: boolean; onClose(): void }) {
  return (
    <Modal
      open={open}
      onClose={onClose}
      title="About Zenlark"
      size="sm"
      footer={
        <Button variant="secondary" onClick={onClose}>
          Close
        </Button>
      }
    >
      <div className="zl-about">
        <ProductMark size={56} className="zl-mark-large" />
        <div className="zl-about-name">Zenlark</div>
        <div className="zl-about-tagline">The AI workbench for information workers</div>
        <div className="zl-about-version">Version {APP_VERSION}</div>
        <div className="zl-about-credits">Built with React, Zustand, Vite, WebKitGTK and C++</div>
        <div className="zl-about-credits">Powered by MCP (Model Context Protocol)</div>
      </div>
    </Modal>
  );
}

import { useState } from "react";
import { Button, Input, Modal } from "../../../components";
import { useLinks } from "../store";
import "./links.css";

/** Kept mounted while closed, so "Cancel" keeps what was typed. */
export function AddLinkDialog({ open, onClose }: { open: boolean; onClose(): void }) {
  const addLink = useLinks((s) => s.addLink);
  const [title, setTitle] = useState("");
  const [url, setUrl] = useState("");
  const ready = title.trim() !== "" && url.trim() !== "";

  const add = () => {
    if (!ready) return;
    addLink(title.trim(), url.trim());
    setTitle("");
    setUrl("");
    onClose();
  };

  return (
    <Modal
      open={open}
      onClose={onClose}
      title="Add Link"
      size="sm"
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={add} disabled={!ready}>
            Add Link
          </Button>
        </>
      }
    >
      <div className="zl-links-form">
        <Input
          label="Title"
          placeholder="e.g. Company Wiki"
          value={title}
          onChange={(e) => setTitle(e.target.value)}
          autoFocus
        />
        <Input
          label="URL"
          placeholder="https://wiki.example.com"
          value={url}
          onChange={(e) => setUrl(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") add();
          }}
        />
      </div>
    </Modal>
  );
}

import { ChevronUp } from "lucide-react";
import { useRef, useState } from "react";
import { useStore } from "zustand";
import { Badge, Button, useDismiss } from "../../../components";
import { ContextPicker, contextLabel, useContextLists } from "./ContextPicker";
import { ModelPicker } from "./ModelPicker";
import { modelLabel } from "../models";
import { useChatServices } from "../services";
import type { ChatStore } from "../chat-store";
import { offerUndo } from "../../../app/undo-notice";

function clearWithUndo(store: ChatStore): void {
  const { messages, documentContext, activeConversationId, activeSkillId, clearMessages } =
    store.getState();
  clearMessages();
  if (messages.length === 0) return;
  offerUndo("Chat cleared", () =>
    store
      .getState()
      .restoreCleared({ messages, documentContext, activeConversationId, activeSkillId }),
  );
}

export function ChatHeader({
  onPreview,
  previewLoading,
}: {
  onPreview(): void;
  previewLoading: boolean;
}) {
  const { store } = useChatServices();
  const activeSkillId = useStore(store, (s) => s.activeSkillId);
  const hasDocument = useStore(store, (s) => Boolean(s.documentContext));
  const activeEntityId = useStore(store, (s) => s.activeEntityId);
  const activeProjectId = useStore(store, (s) => s.activeProjectId);
  const currentModel = useStore(store, (s) => s.currentModel);
  const count = useStore(store, (s) => s.messages.length);
  const lists = useContextLists();
  const { entities, projects } = lists;
  const [contextOpen, setContextOpen] = useState(false);
  const [modelOpen, setModelOpen] = useState(false);
  const contextAnchor = useRef<HTMLDivElement>(null);
  const modelAnchor = useRef<HTMLDivElement>(null);
  useDismiss(contextOpen, contextAnchor, () => setContextOpen(false));
  useDismiss(modelOpen, modelAnchor, () => setModelOpen(false));
  const { setDocumentContext, newConversation } = store.getState();

  return (
    <div className="zl-chat-header">
      {activeSkillId && <Badge variant="accent">Skill</Badge>}
      {hasDocument && <Badge variant="info">Doc loaded</Badge>}
      <div className="zl-chat-anchor" ref={contextAnchor}>
        <button
          type="button"
          className="zl-chat-chip"
          title="Bind chat to an entity / project so its context loads into every message"
          aria-expanded={contextOpen}
          onClick={() => {
            if (!contextOpen) lists.reload();
            setContextOpen(!contextOpen);
          }}
        >
          {contextLabel(entities, projects, activeEntityId, activeProjectId)}
          <ChevronUp size={12} aria-hidden="true" />
        </button>
        {contextOpen && (
          <ContextPicker
            {...lists}
            previewLoading={previewLoading}
            onClose={() => setContextOpen(false)}
            onPreview={() => {
              setContextOpen(false);
              onPreview();
            }}
          />
        )}
      </div>
      <div className="zl-chat-anchor" ref={modelAnchor}>
        <button
          type="button"
          className="zl-chat-chip"
          aria-label={`Model: ${modelLabel(currentModel)}`}
          aria-expanded={modelOpen}
          onClick={() => setModelOpen((o) => !o)}
        >
          {modelLabel(currentModel)}
          <ChevronUp size={12} aria-hidden="true" />
        </button>
        {modelOpen && <ModelPicker onClose={() => setModelOpen(false)} />}
      </div>
      <span className="zl-chat-gap" />
      {hasDocument && (
        <Button variant="ghost" size="sm" onClick={() => setDocumentContext(null)}>
          Remove doc
        </Button>
      )}
      <Button variant="ghost" size="sm" onClick={newConversation}>
        New Chat
      </Button>
      <Button variant="ghost" size="sm" onClick={() => clearWithUndo(store)}>
        Clear
      </Button>
      <span className="zl-chat-count">{count} msg</span>
    </div>
  );
}

import { useStore } from "zustand";
import { useCover } from "../../../components";
import { CHAT_MODELS } from "../models";
import { useChatServices } from "../services";

export function ModelPicker({ onClose }: { onClose(): void }) {
  const { store } = useChatServices();
  const current = useStore(store, (s) => s.currentModel);
  // Opens upwards, over the tab content area.
  useCover(true);
  return (
    <div className="zl-chat-popup zl-chat-model-popup" role="group" aria-label="Model">
      {CHAT_MODELS.map((m) => (
        <button
          key={m.id}
          type="button"
          className="zl-chat-option"
          aria-pressed={m.id === current}
          onClick={() => {
            store.getState().setModel(m.id);
            onClose();
          }}
        >
          {m.label} <small>{m.provider}</small>
        </button>
      ))}
    </div>
  );
}

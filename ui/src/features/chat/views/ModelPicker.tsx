import { useEffect } from "react";
import { useStore } from "zustand";
import { useCover } from "../../../components";
import { CHAT_MODELS } from "../models";
import { isRouted, loadRoutedModels, useRoutedModels } from "../routed-models";
import { useChatServices } from "../services";

export const NOT_ROUTED = "The Gateway has no route for this model";

export function ModelPicker({ onClose }: { onClose(): void }) {
  const { store } = useChatServices();
  const current = useStore(store, (s) => s.currentModel);
  const routing = useRoutedModels((s) => s.routing);
  // Routes change with the Gateway's settings, so each opening asks again.
  useEffect(() => void loadRoutedModels(), []);
  // Opens upwards, over the tab content area.
  useCover(true);
  return (
    <div className="zl-chat-popup zl-chat-model-popup" role="group" aria-label="Model">
      {CHAT_MODELS.map((m) => {
        const routed = isRouted(routing, m.id);
        return (
          <button
            key={m.id}
            type="button"
            className="zl-chat-option"
            aria-pressed={m.id === current}
            disabled={!routed}
            title={routed ? undefined : NOT_ROUTED}
            onClick={() => {
              store.getState().setModel(m.id);
              onClose();
            }}
          >
            {m.label} <small>{routed ? m.provider : "unavailable"}</small>
          </button>
        );
      })}
    </div>
  );
}

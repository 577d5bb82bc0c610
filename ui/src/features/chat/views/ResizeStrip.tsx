import { useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { usePreferencesStore } from "../../../app/preferences-store";

export const MIN_PANEL_HEIGHT = 200;
export const MAX_PANEL_HEIGHT = 400;
const KEY_STEP = 16;

const clamp = (px: number) =>
  Math.round(Math.min(MAX_PANEL_HEIGHT, Math.max(MIN_PANEL_HEIGHT, px)));

/**
 * The chat panel's height, and the strip above it that changes it by drag or
 * by arrow keys. The stored height is written once, when the drag ends.
 */
export function usePanelHeight() {
  const stored = usePreferencesStore((s) => s.chatPanelHeight);
  const setStored = usePreferencesStore((s) => s.setChatPanelHeight);
  const [dragged, setDragged] = useState<number | null>(null);
  const start = useRef<{ y: number; height: number } | null>(null);
  const height = dragged ?? clamp(stored);

  const strip = (
    <div
      className="zl-chat-resize"
      role="separator"
      aria-orientation="horizontal"
      aria-label="Resize chat"
      aria-valuemin={MIN_PANEL_HEIGHT}
      aria-valuemax={MAX_PANEL_HEIGHT}
      aria-valuenow={height}
      tabIndex={0}
      onPointerDown={(e: PointerEvent<HTMLDivElement>) => {
        e.currentTarget.setPointerCapture?.(e.pointerId);
        start.current = { y: e.clientY, height };
      }}
      onPointerMove={(e: PointerEvent<HTMLDivElement>) => {
        if (start.current) setDragged(clamp(start.current.height + start.current.y - e.clientY));
      }}
      onPointerUp={() => {
        start.current = null;
        if (dragged !== null) setStored(dragged);
        setDragged(null);
      }}
      onKeyDown={(e: KeyboardEvent<HTMLDivElement>) => {
        const step = e.key === "ArrowUp" ? KEY_STEP : e.key === "ArrowDown" ? -KEY_STEP : 0;
        if (!step) return;
        e.preventDefault();
        setStored(clamp(height + step));
      }}
    />
  );
  return { height, strip };
}

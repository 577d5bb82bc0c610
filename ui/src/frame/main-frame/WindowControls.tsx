import { Minus, Square, X } from "lucide-react";
import {
  closeWindow,
  minimizeWindow,
  startWindowDrag,
  toggleMaximizeWindow,
} from "./window-actions";

/** The part of a title bar that moves the frameless window. */
export function DragRegion() {
  return (
    <div
      className="zl-drag-region"
      data-drag-region=""
      onMouseDown={(e) => {
        if (e.button === 0) void startWindowDrag();
      }}
    />
  );
}

export function WindowButtons() {
  return (
    <div className="zl-window-buttons">
      <button
        type="button"
        className="zl-window-btn"
        title="Minimize"
        aria-label="Minimize"
        onClick={() => void minimizeWindow()}
      >
        <Minus size={14} aria-hidden="true" />
      </button>
      <button
        type="button"
        className="zl-window-btn"
        title="Maximize"
        aria-label="Maximize"
        onClick={() => void toggleMaximizeWindow()}
      >
        <Square size={11} aria-hidden="true" />
      </button>
      <button
        type="button"
        className="zl-window-btn zl-window-btn-close"
        title="Close"
        aria-label="Close"
        onClick={() => void closeWindow()}
      >
        <X size={15} aria-hidden="true" />
      </button>
    </div>
  );
}

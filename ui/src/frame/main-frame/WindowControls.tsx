import { Minus, Square, X } from "lucide-react";
import { hasBridge } from "../../platform/bridge/bridge";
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

const WINDOW_BUTTONS = [
  {
    label: "Minimize",
    className: "zl-window-btn",
    icon: <Minus size={14} aria-hidden="true" />,
    act: minimizeWindow,
  },
  {
    label: "Maximize",
    className: "zl-window-btn",
    icon: <Square size={11} aria-hidden="true" />,
    act: toggleMaximizeWindow,
  },
  {
    label: "Close",
    className: "zl-window-btn zl-window-btn-close",
    icon: <X size={15} aria-hidden="true" />,
    act: closeWindow,
  },
];

export function WindowButtons() {
  // In a browser tab the browser owns the window.
  if (!hasBridge()) return null;
  return (
    <div className="zl-window-buttons">
      {WINDOW_BUTTONS.map(({ label, className, icon, act }) => (
        <button
          key={label}
          type="button"
          className={className}
          title={label}
          aria-label={label}
          onClick={() => void act()}
        >
          {icon}
        </button>
      ))}
    </div>
  );
}

import { DragRegion, WindowButtons } from "./WindowControls";

/**
 * The title bar of the views shown before the frame (splash, sign-in): the
 * window is frameless, so without it nothing could move or close it.
 */
export function BareTitleBar() {
  return (
    <header className="zl-titlebar zl-titlebar-bare">
      <DragRegion />
      <WindowButtons />
    </header>
  );
}

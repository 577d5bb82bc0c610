import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";

/**
 * Closes a popup on Escape and on a press outside `area`, which holds the
 * popup and what opened it (so a press on the opener still toggles). Escape
 * hands the focus back to whatever held it when the popup opened; a press
 * outside leaves it where the press put it.
 */
export function useDismiss(
  open: boolean,
  area: RefObject<HTMLElement | null>,
  close: () => void,
): void {
  const latest = useRef(close);
  useLayoutEffect(() => {
    latest.current = close;
  });
  useEffect(() => {
    if (!open) return;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.defaultPrevented) return;
      e.preventDefault();
      latest.current();
      opener?.focus();
    };
    const onPress = (e: MouseEvent) => {
      if (!area.current?.contains(e.target as Node)) latest.current();
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("mousedown", onPress);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("mousedown", onPress);
    };
  }, [open, area]);
}

// One notice at a time that offers to take back what was just done; it goes
// after a few seconds, and a newer one replaces it.
import { create } from "zustand";

export const UNDO_NOTICE_MS = 5000;

interface UndoNotice {
  text: string;
  undo(): void;
}

export const useUndoNotice = create<{ notice: UndoNotice | null }>()(() => ({ notice: null }));

let timer: ReturnType<typeof setTimeout> | undefined;

export function dismissUndo(): void {
  clearTimeout(timer);
  useUndoNotice.setState({ notice: null });
}

export function offerUndo(text: string, undo: () => void): void {
  clearTimeout(timer);
  useUndoNotice.setState({ notice: { text, undo } });
  timer = setTimeout(dismissUndo, UNDO_NOTICE_MS);
}

export function runUndo(): void {
  const notice = useUndoNotice.getState().notice;
  dismissUndo();
  notice?.undo();
}

// Asks the composer to take the focus, from wherever the moment is noticed:
// the chat tab becoming active, the focus shortcut.
const listeners = new Set<() => void>();

export function onComposerFocusRequest(fn: () => void): () => void {
  listeners.add(fn);
  return () => listeners.delete(fn);
}

export function focusComposer(): void {
  for (const fn of listeners) fn();
}

// Shortcut texts as menus show them ("Ctrl+N", "Ctrl+Shift+K", "Ctrl+=")
// matched against key presses, so the text a menu shows is the key it takes.

function parse(text: string): { modifiers: string[]; key: string } {
  // The key itself may be "+", as in "Ctrl++".
  const cut = text.lastIndexOf("+", text.length - 2);
  return cut < 0
    ? { modifiers: [], key: text }
    : { modifiers: text.slice(0, cut).split("+"), key: text.slice(cut + 1) };
}

export function matchesShortcut(text: string, e: KeyboardEvent): boolean {
  const { modifiers, key } = parse(text);
  if ((e.ctrlKey || e.metaKey) !== modifiers.includes("Ctrl")) return false;
  if (e.altKey !== modifiers.includes("Alt")) return false;
  // Shift is part of typing a symbol on many layouts, so it only counts
  // for letters and named keys.
  const symbol = key.length === 1 && key.toLowerCase() === key.toUpperCase();
  if (!symbol && e.shiftKey !== modifiers.includes("Shift")) return false;
  return e.key.toLowerCase() === key.toLowerCase();
}

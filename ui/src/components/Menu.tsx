import { useEffect, useRef, type CSSProperties, type ReactNode } from "react";
import { useCover } from "./covers";

export type MenuEntry =
  | { kind: "separator" }
  | {
      kind?: "item";
      label: string;
      /** The key that runs the entry too, as shown ("Ctrl+N"). */
      hint?: string;
      /** The key is the web view's or the window manager's: shown, never dispatched here. */
      passive?: boolean;
      icon?: ReactNode;
      danger?: boolean;
      onSelect(): void;
    };

export interface MenuProps {
  entries: MenuEntry[];
  label: string;
  onClose(): void;
  /** Entries run their action and then the menu closes. */
  className?: string;
  style?: CSSProperties;
  /** Something drawn above the entries (a header). */
  header?: ReactNode;
  /** Whether the first entry takes the focus on opening (keyboard use). */
  autoFocus?: boolean;
}

/** A popup list of actions, driven by arrow keys, Enter and Escape. */
export function Menu({ entries, label, onClose, className, style, header, autoFocus }: MenuProps) {
  const list = useRef<HTMLDivElement>(null);
  useCover(true);

  useEffect(() => {
    if (autoFocus) list.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
  }, [autoFocus]);

  const onKeyDown = (e: React.KeyboardEvent) => {
    const items = [...(list.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
    const index = items.indexOf(document.activeElement as HTMLElement);
    const move = (to: number) => items[(to + items.length) % items.length]?.focus();
    if (e.key === "ArrowDown") move(index + 1);
    else if (e.key === "ArrowUp") move(index < 0 ? -1 : index - 1);
    else if (e.key === "Home") move(0);
    else if (e.key === "End") move(-1);
    else if (e.key === "Escape") onClose();
    else return;
    e.preventDefault();
    e.stopPropagation();
  };

  return (
    <div
      ref={list}
      role="menu"
      aria-label={label}
      className={`zl-menu${className ? ` ${className}` : ""}`}
      style={style}
      onKeyDown={onKeyDown}
    >
      {header}
      {entries.map((entry, i) =>
        entry.kind === "separator" ? (
          <div key={`sep-${i}`} role="separator" className="zl-menu-sep" />
        ) : (
          <button
            key={entry.label}
            type="button"
            role="menuitem"
            tabIndex={-1}
            className={`zl-menu-item${entry.danger ? " zl-menu-item-danger" : ""}`}
            // Keeps the focus (and so the selection) where it was, which the
            // editing commands act on.
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => {
              onClose();
              entry.onSelect();
            }}
          >
            {entry.icon && <span className="zl-menu-icon">{entry.icon}</span>}
            <span className="zl-menu-label">{entry.label}</span>
            {entry.hint && <span className="zl-menu-hint">{entry.hint}</span>}
          </button>
        ),
      )}
    </div>
  );
}

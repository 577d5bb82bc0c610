import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { Menu, SearchInput, useDismiss } from "../../components";
import { useRegistry } from "../../app/registry";
import { ProductMark } from "../brand";
import { usePreferencesStore } from "../../app/preferences-store";
import { useSearchStore } from "../search-store";
import { buildMenus, runShortcut } from "./menus";
import { ShortcutsDialog } from "./ShortcutsDialog";
import { UserMenu } from "./UserMenu";
import { DragRegion, WindowButtons } from "./WindowControls";

export function TitleBar({ onAbout }: { onAbout(): void }) {
  const theme = usePreferencesStore((s) => s.theme);
  const query = useSearchStore((s) => s.query);
  const setQuery = useSearchStore((s) => s.setQuery);
  const [openMenu, setOpenMenu] = useState<string | null>(null);
  const [keyboardOpened, setKeyboardOpened] = useState(false);
  const left = useRef<HTMLDivElement>(null);
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  const contributed = useRegistry((r) => r.menus);
  const menus = buildMenus(
    theme,
    { openAbout: onAbout, openShortcuts: () => setShortcutsOpen(true) },
    contributed,
  );

  // The menus are the keymap: a key a menu shows runs its entry.
  const latest = useRef(menus);
  useLayoutEffect(() => {
    latest.current = menus;
  });
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!e.defaultPrevented) runShortcut(latest.current, e);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  useDismiss(openMenu !== null, left, () => setOpenMenu(null));

  const focusTitle = (index: number) => {
    const titles = left.current?.querySelectorAll<HTMLElement>(".zl-menubar-title");
    if (!titles?.length) return;
    titles[(index + titles.length) % titles.length].focus();
  };

  return (
    <header className="zl-titlebar">
      <div className="zl-titlebar-left" ref={left}>
        <div className="zl-brand">
          <ProductMark size={18} />
          <span className="zl-brand-name">Zenlark</span>
        </div>
        <div className="zl-menubar" role="menubar" aria-label="Main menu">
          {menus.map((menu, index) => (
            <div key={menu.title} className="zl-menubar-entry">
              <button
                type="button"
                role="menuitem"
                aria-haspopup="menu"
                aria-expanded={openMenu === menu.title}
                className={`zl-menubar-title${openMenu === menu.title ? " zl-menubar-title-open" : ""}`}
                // A press must leave the focus and selection where they were:
                // the Edit menu's commands act on them.
                onMouseDown={(e) => e.preventDefault()}
                onClick={(e) => {
                  setKeyboardOpened(e.detail === 0);
                  setOpenMenu(openMenu === menu.title ? null : menu.title);
                }}
                onMouseEnter={() => {
                  if (openMenu && openMenu !== menu.title) setOpenMenu(menu.title);
                }}
                onKeyDown={(e) => {
                  if (e.key === "ArrowRight") focusTitle(index + 1);
                  else if (e.key === "ArrowLeft") focusTitle(index - 1);
                  else if (e.key === "ArrowDown") {
                    setKeyboardOpened(true);
                    setOpenMenu(menu.title);
                  } else return;
                  e.preventDefault();
                }}
              >
                {menu.title}
              </button>
              {openMenu === menu.title && (
                <Menu
                  label={menu.title}
                  entries={menu.entries}
                  autoFocus={keyboardOpened}
                  className="zl-menubar-menu"
                  onClose={() => {
                    setOpenMenu(null);
                    if (keyboardOpened) focusTitle(index);
                  }}
                />
              )}
            </div>
          ))}
        </div>
      </div>
      <DragRegion />
      <div className="zl-titlebar-right">
        <SearchInput
          className="zl-titlebar-search"
          value={query}
          onChange={setQuery}
          onClear={() => setQuery("")}
          placeholder="Search..."
        />
        <UserMenu />
        <WindowButtons />
      </div>
      <ShortcutsDialog open={shortcutsOpen} menus={menus} onClose={() => setShortcutsOpen(false)} />
    </header>
  );
}

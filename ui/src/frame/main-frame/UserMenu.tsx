import { LogOut, Moon, Settings, Sun } from "lucide-react";
import { useRef, useState } from "react";
import { Menu, useDismiss } from "../../components";
import { usePreferencesStore } from "../../app/preferences-store";
import { useSessionStore } from "../session-store";
import { openTab } from "../../app/tabs-store";

export function UserMenu() {
  const user = useSessionStore((s) => s.user);
  const logout = useSessionStore((s) => s.logout);
  const theme = usePreferencesStore((s) => s.theme);
  const setTheme = usePreferencesStore((s) => s.setTheme);
  const [open, setOpen] = useState(false);
  const [byKeyboard, setByKeyboard] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const name = user?.name || "User";
  const email = user?.email || "";

  useDismiss(open, root, () => setOpen(false));

  return (
    <div className="zl-user" ref={root}>
      <button
        type="button"
        className="zl-user-button"
        aria-label={`Account: ${name}`}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={(e) => {
          setByKeyboard(e.detail === 0);
          setOpen(!open);
        }}
      >
        {name.charAt(0).toUpperCase()}
      </button>
      {open && (
        <Menu
          label="Account"
          className="zl-user-menu"
          autoFocus={byKeyboard}
          onClose={() => setOpen(false)}
          header={
            <div className="zl-user-header">
              <div className="zl-user-name">{name}</div>
              {email && <div className="zl-user-email">{email}</div>}
            </div>
          }
          entries={[
            {
              label: "Settings",
              icon: <Settings size={14} />,
              onSelect: () => openTab("settings", "Settings"),
            },
            theme === "dark"
              ? { label: "Light Mode", icon: <Sun size={14} />, onSelect: () => setTheme("light") }
              : { label: "Dark Mode", icon: <Moon size={14} />, onSelect: () => setTheme("dark") },
            { kind: "separator" },
            {
              label: "Sign Out",
              icon: <LogOut size={14} />,
              danger: true,
              onSelect: () => void logout(),
            },
          ]}
        />
      )}
    </div>
  );
}

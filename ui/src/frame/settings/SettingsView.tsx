import { useEffect, useRef, useState } from "react";
import { Button, Card, Input, LazySlot, Select } from "../../components";
import { APP_VERSION, defaultGatewayUrl, MAKER_WEB_ADDRESS } from "../defaults";
import { usePreferencesStore, type Theme } from "../../app/preferences-store";
import { useSessionStore } from "../session-store";
import { useRegistry } from "../../app/registry";
import { SecretsCard } from "./SecretsCard";

const SAVED_NOTICE_MS = 2000;

export function SettingsView() {
  const registeredCards = useRegistry((r) => r.settingsCards);
  return (
    <div className="zl-page">
      <div className="zl-page-column zl-settings">
        <h1 className="zl-page-title">Settings</h1>
        <GatewayConnectionCard />
        <AppearanceCard />
        <SecretsCard />
        <LazySlot>
          {registeredCards.map((Extra, i) => (
            <Extra key={i} />
          ))}
        </LazySlot>
        <Card>
          <h2 className="zl-card-title">About</h2>
          <p className="zl-about-line">Zenlark v{APP_VERSION}</p>
          <p className="zl-muted">The AI workbench for information workers</p>
          <p className="zl-credit">Built by Mossgate · {MAKER_WEB_ADDRESS}</p>
        </Card>
      </div>
    </div>
  );
}

function GatewayConnectionCard() {
  const session = useSessionStore();
  const [url, setUrl] = useState(session.gatewayUrl);
  const [key, setKey] = useState(session.apiKey ?? "");
  const [saved, setSaved] = useState(false);
  const savedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (savedTimer.current) clearTimeout(savedTimer.current);
    },
    [],
  );

  const save = () => {
    void session.setApiKey(key, url);
    setSaved(true);
    if (savedTimer.current) clearTimeout(savedTimer.current);
    savedTimer.current = setTimeout(() => setSaved(false), SAVED_NOTICE_MS);
  };

  return (
    <Card>
      <h2 className="zl-card-title">Gateway Connection</h2>
      <div className="zl-form-stack">
        <Input
          label="Gateway URL"
          value={url}
          placeholder={defaultGatewayUrl()}
          hint="The URL of your Zenlark gateway"
          onChange={(e) => setUrl(e.target.value)}
        />
        <Input
          label="API Key"
          type="password"
          autoComplete="off"
          value={key}
          placeholder="zl_live_xxxxxxxxxxxxxxxxxxxxxxxx"
          hint="Your API key from the Zenlark portal"
          onChange={(e) => setKey(e.target.value)}
        />
        <div className="zl-form-actions">
          <Button onClick={save}>{saved ? "Saved!" : "Save"}</Button>
          {session.isAuthenticated && (
            <Button variant="ghost" onClick={() => void session.logout()}>
              Disconnect
            </Button>
          )}
        </div>
      </div>
    </Card>
  );
}

const THEME_OPTIONS = [
  { value: "light", label: "Light" },
  { value: "dark", label: "Dark" },
  { value: "system", label: "System" },
];

function AppearanceCard() {
  const theme = usePreferencesStore((s) => s.theme);
  const setTheme = usePreferencesStore((s) => s.setTheme);
  const fontSize = usePreferencesStore((s) => s.fontSize);
  const setFontSize = usePreferencesStore((s) => s.setFontSize);
  return (
    <Card>
      <h2 className="zl-card-title">Appearance</h2>
      <div className="zl-form-stack">
        <Select
          label="Theme"
          value={theme}
          options={THEME_OPTIONS}
          onChange={(e) => setTheme(e.target.value as Theme)}
        />
        <div className="zl-field">
          <label className="zl-label" htmlFor="zl-font-size">
            Font Size: {fontSize}px
          </label>
          <input
            id="zl-font-size"
            className="zl-range"
            type="range"
            min={12}
            max={18}
            step={1}
            value={fontSize}
            onChange={(e) => setFontSize(Number(e.target.value))}
          />
        </div>
      </div>
    </Card>
  );
}

import { useEffect, useRef, useState } from "react";
import { Badge, Button, Card, Input, Select } from "../../components";
import { tenant as tenantApi, type Tenant } from "../../platform/gateway/endpoints";
import {
  ADMIN_PORTAL_URL,
  APP_VERSION,
  DEFAULT_WEB_APP_URL,
  defaultGatewayUrl,
  MAKER_WEB_ADDRESS,
  TENANT_DOMAIN,
} from "../defaults";
import { usePreferencesStore, type Theme } from "../../app/preferences-store";
import { useSessionStore } from "../session-store";
import { useRegistry } from "../../app/registry";

const SAVED_NOTICE_MS = 2000;

export function SettingsView() {
  const registeredCards = useRegistry((r) => r.settingsCards);
  const isAuthenticated = useSessionStore((s) => s.isAuthenticated);
  const [tenant, setTenant] = useState<Tenant | null>(null);

  useEffect(() => {
    if (!isAuthenticated) return;
    let live = true;
    tenantApi
      .current()
      .then((record) => {
        if (live && record) setTenant(record);
      })
      .catch(() => {
        // No card rather than an error: the rest of Settings works without it.
      });
    return () => {
      live = false;
    };
  }, [isAuthenticated]);

  return (
    <div className="zl-page">
      <div className="zl-page-column zl-settings">
        <h1 className="zl-page-title">Settings</h1>
        <GatewayConnectionCard />
        <AppearanceCard />
        {tenant && <WorkspaceIdentityCard tenant={tenant} />}
        {registeredCards.map((Extra, i) => (
          <Extra key={i} />
        ))}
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

const yes = (v: unknown) => v === true || v === 1 || v === "1" || v === "true";

export function primaryUrl(t: Tenant): string {
  if (t.custom_domain) return `https://${t.custom_domain}`;
  if (t.custom_subdomain) return `https://${t.custom_subdomain}.${TENANT_DOMAIN}`;
  return DEFAULT_WEB_APP_URL;
}

function WorkspaceIdentityCard({ tenant }: { tenant: Tenant }) {
  let sso;
  if (yes(tenant.saml_enabled)) sso = <Badge variant="success">SAML</Badge>;
  else if (yes(tenant.oidc_enabled))
    sso = <Badge variant="success">OIDC · {tenant.oidc_issuer || "configured"}</Badge>;
  else sso = <span className="zl-tertiary">not configured</span>;

  return (
    <Card>
      <div className="zl-card-head">
        <h2 className="zl-card-title">Workspace identity</h2>
        <p className="zl-muted zl-small">
          Managed via the admin portal —{" "}
          <a href={ADMIN_PORTAL_URL} target="_blank" rel="noopener noreferrer">
            open admin portal
          </a>
        </p>
      </div>
      <dl className="zl-rows">
        <Row label="Tenant slug">
          <code className="zl-mono">{tenant.slug}</code>
        </Row>
        <Row label="Plan">
          <Badge variant="info">{tenant.plan}</Badge>
        </Row>
        <Row label="Primary URL">
          <code className="zl-mono">{primaryUrl(tenant)}</code>
        </Row>
        {tenant.custom_domain && (
          <Row label="Custom domain status">
            {yes(tenant.custom_domain_verified) ? (
              <Badge variant="success">verified</Badge>
            ) : (
              <Badge variant="warning">pending DNS</Badge>
            )}
          </Row>
        )}
        <Row label="SSO">{sso}</Row>
        <Row label="Subscription">
          {tenant.stripe_subscription_id ? (
            <Badge variant="success">active</Badge>
          ) : (
            <Badge>none</Badge>
          )}
        </Row>
        <Row label="Onboarded">
          {tenant.onboarded_at ? new Date(tenant.onboarded_at).toLocaleDateString() : "in progress"}
        </Row>
      </dl>
    </Card>
  );
}

function Row({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="zl-row">
      <dt>{label}</dt>
      <dd>{children}</dd>
    </div>
  );
}

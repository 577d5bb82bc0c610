import { useEffect, useState, type ReactNode } from "react";
import { Badge, Card } from "../../../components";
import { tenant as tenantApi, type Tenant } from "../api";
import { ADMIN_PORTAL_URL, DEFAULT_WEB_APP_URL, TENANT_DOMAIN } from "../addresses";
import "./knowledge.css";

/** The Settings card of the current tenant; left out when the Gateway cannot say. */
export function WorkspaceIdentityCard() {
  const [tenant, setTenant] = useState<Tenant | null>(null);

  useEffect(() => {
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
  }, []);

  return tenant && <IdentityRows tenant={tenant} />;
}

const yes = (v: unknown) => v === true || v === 1 || v === "1" || v === "true";

export function primaryUrl(t: Tenant): string {
  if (t.custom_domain) return `https://${t.custom_domain}`;
  if (t.custom_subdomain) return `https://${t.custom_subdomain}.${TENANT_DOMAIN}`;
  return DEFAULT_WEB_APP_URL;
}

function IdentityRows({ tenant }: { tenant: Tenant }) {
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

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="zl-row">
      <dt>{label}</dt>
      <dd>{children}</dd>
    </div>
  );
}

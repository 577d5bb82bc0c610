-- tenants, users and hashed API keys
CREATE TABLE tenants (
    id TEXT PRIMARY KEY,
    slug TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    plan TEXT NOT NULL DEFAULT 'free',
    dlp_enabled INTEGER NOT NULL DEFAULT 0,
    dlp_policy TEXT,
    budget_monthly_usd REAL,
    custom_domain TEXT,
    custom_subdomain TEXT,
    custom_domain_verified INTEGER NOT NULL DEFAULT 0,
    saml_enabled INTEGER NOT NULL DEFAULT 0,
    oidc_enabled INTEGER NOT NULL DEFAULT 0,
    oidc_issuer TEXT,
    stripe_subscription_id TEXT,
    onboarded_at TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE users (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    email TEXT NOT NULL,
    name TEXT NOT NULL,
    image TEXT,
    created_at TEXT NOT NULL,
    UNIQUE (tenant_id, email)
);
CREATE TABLE api_keys (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    user_id TEXT NOT NULL REFERENCES users(id),
    key_hash TEXT NOT NULL UNIQUE,
    prefix TEXT NOT NULL,
    created_at TEXT NOT NULL,
    last_used_at TEXT,
    revoked_at TEXT
);
CREATE INDEX api_keys_tenant ON api_keys (tenant_id);

-- roles of users (the first user of each tenant governs it) and the audit of
-- data-loss enforcement, which never holds the matched text
ALTER TABLE users ADD COLUMN role TEXT NOT NULL DEFAULT 'member';
UPDATE users SET role = 'admin'
WHERE id IN (
    SELECT u.id FROM users u
    WHERE u.created_at = (SELECT MIN(f.created_at) FROM users f WHERE f.tenant_id = u.tenant_id)
);
CREATE TABLE dlp_audit (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    user_id TEXT,
    request_id TEXT NOT NULL,
    source TEXT NOT NULL,
    direction TEXT NOT NULL,
    rule TEXT NOT NULL,
    action TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX dlp_audit_tenant_time ON dlp_audit (tenant_id, created_at);

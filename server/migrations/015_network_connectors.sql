-- network MCP connectors: keys sealed with the Gateway's secret key, the audit
-- of tool calls (never their arguments or results), and the tool calls a run made
CREATE TABLE connector_keys (
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    tool_id TEXT NOT NULL,
    sealed TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    PRIMARY KEY (tenant_id, tool_id)
);
CREATE TABLE tool_call_audit (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    user_id TEXT,
    tool_id TEXT NOT NULL,
    tool_name TEXT NOT NULL,
    source TEXT NOT NULL,
    request_id TEXT,
    outcome TEXT NOT NULL,
    duration_ms INTEGER NOT NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX tool_call_audit_tenant_time ON tool_call_audit (tenant_id, created_at);
ALTER TABLE runs ADD COLUMN tool_calls TEXT;

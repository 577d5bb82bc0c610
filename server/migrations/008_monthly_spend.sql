-- running monthly spend per tenant
-- Spend and request count per tenant and UTC month ('YYYY-MM'), kept in the
-- same transaction as each usage event so that budget checks and the tenant
-- record read one row whatever the history.
CREATE TABLE monthly_spend (
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    month TEXT NOT NULL,
    estimated_cost REAL NOT NULL,
    request_count INTEGER NOT NULL,
    PRIMARY KEY (tenant_id, month)
);
INSERT INTO monthly_spend (tenant_id, month, estimated_cost, request_count)
SELECT tenant_id, substr(created_at, 1, 7), SUM(estimated_cost), COUNT(*)
FROM usage_events GROUP BY tenant_id, substr(created_at, 1, 7);
-- covers the monthly usage-by-model reply, so it reads the index alone
CREATE INDEX usage_events_tenant_time_model ON usage_events
    (tenant_id, created_at, model, tokens_prompt, tokens_completion, estimated_cost);
DROP INDEX usage_events_tenant_time;

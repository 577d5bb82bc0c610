-- approval gates: output of runs whose record names delivery channels waits
-- here for a person's decision; `delivery` keeps each channel's last outcome
-- so failed channels can be tried again
CREATE TABLE qa_gates (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    resource_type TEXT NOT NULL,
    resource_id TEXT NOT NULL,
    requested_by TEXT,
    status TEXT NOT NULL DEFAULT 'pending',
    output_preview TEXT NOT NULL,
    edited_output TEXT,
    deliver_to TEXT NOT NULL,
    review_note TEXT,
    decided_by TEXT,
    decided_at TEXT,
    delivery TEXT,
    requested_at TEXT NOT NULL
);
CREATE INDEX qa_gates_tenant_status ON qa_gates (tenant_id, status, requested_at);
-- scored reviews of gated (or any) output; overall and flagged are derived
-- from the scores when the review is recorded
CREATE TABLE qa_reviews (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    resource_type TEXT NOT NULL,
    resource_id TEXT NOT NULL,
    reviewer_user_id TEXT,
    gate_level INTEGER NOT NULL,
    accuracy INTEGER,
    relevance INTEGER,
    format_compliance INTEGER,
    actionability INTEGER,
    tone INTEGER,
    overall REAL,
    flagged INTEGER NOT NULL DEFAULT 0,
    notes TEXT,
    created_at TEXT NOT NULL
);
CREATE INDEX qa_reviews_resource ON qa_reviews (tenant_id, resource_type, resource_id);
CREATE INDEX qa_reviews_tenant_time ON qa_reviews (tenant_id, created_at);
-- assistants and workflows name delivery channels as automations do
ALTER TABLE assistants ADD COLUMN channels TEXT NOT NULL DEFAULT '[]';
ALTER TABLE workflows ADD COLUMN channels TEXT NOT NULL DEFAULT '[]';

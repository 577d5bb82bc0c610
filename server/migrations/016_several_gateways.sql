-- run leases, schedule fire claims and published budget holds, so Gateways sharing a database run each run and fire once and keep one budget
ALTER TABLE runs ADD COLUMN lease_owner TEXT;
ALTER TABLE runs ADD COLUMN lease_until TEXT;
CREATE INDEX runs_running_leases ON runs (lease_until) WHERE status = 'running';
CREATE TABLE schedule_fires (
    kind TEXT NOT NULL,
    parent_id TEXT NOT NULL,
    minute INTEGER NOT NULL,
    claimed_at TEXT NOT NULL,
    PRIMARY KEY (kind, parent_id, minute)
);
CREATE TABLE budget_holds (
    owner TEXT NOT NULL,
    tenant_id TEXT NOT NULL,
    amount REAL NOT NULL,
    renewed_at TEXT NOT NULL,
    PRIMARY KEY (owner, tenant_id)
);

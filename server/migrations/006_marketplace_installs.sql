-- marketplace installs: which catalogue entry a tenant installed, by whom; no tool of its own
CREATE TABLE marketplace_installs (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    entry_slug TEXT NOT NULL,
    name TEXT NOT NULL,
    installed_by TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX marketplace_installs_tenant ON marketplace_installs (tenant_id, entry_slug);
-- The tool rows that installs used to add are the record of those installs.
INSERT INTO marketplace_installs (id, tenant_id, entry_slug, name, installed_by, created_at,
                                  updated_at)
SELECT id, tenant_id, catalogue_slug, name, NULL, created_at, created_at
FROM tools WHERE catalogue_slug IS NOT NULL;
-- Such a row has no configuration and fails to start at every sign-in; it goes wherever the
-- tenant holds another tool of its name (the one the interface made, or an older install row).
DELETE FROM tools
WHERE catalogue_slug IS NOT NULL
  AND EXISTS (SELECT 1 FROM tools AS other
              WHERE other.tenant_id = tools.tenant_id AND other.name = tools.name
                AND other.id != tools.id
                AND (other.catalogue_slug IS NULL OR other.rowid < tools.rowid));

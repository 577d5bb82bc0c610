-- knowledge: memory entries and events, entity types, entities, projects, context layers, workspace profiles
CREATE TABLE memory_entries (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    scope TEXT NOT NULL,
    scope_ref TEXT,
    title TEXT NOT NULL,
    summary TEXT NOT NULL,
    importance INTEGER NOT NULL DEFAULT 3,
    tags TEXT NOT NULL DEFAULT '[]',
    source TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX memory_entries_by_scope ON memory_entries (tenant_id, scope, scope_ref);
-- Full-text index over title and summary, kept in step with the table by the
-- triggers below (external content: the text is stored once).
CREATE VIRTUAL TABLE memory_entries_text USING fts5 (
    title, summary, content = 'memory_entries', content_rowid = 'rowid'
);
CREATE TRIGGER memory_entries_text_insert AFTER INSERT ON memory_entries BEGIN
    INSERT INTO memory_entries_text (rowid, title, summary)
    VALUES (new.rowid, new.title, new.summary);
END;
CREATE TRIGGER memory_entries_text_delete AFTER DELETE ON memory_entries BEGIN
    INSERT INTO memory_entries_text (memory_entries_text, rowid, title, summary)
    VALUES ('delete', old.rowid, old.title, old.summary);
END;
CREATE TRIGGER memory_entries_text_update AFTER UPDATE OF title, summary ON memory_entries BEGIN
    INSERT INTO memory_entries_text (memory_entries_text, rowid, title, summary)
    VALUES ('delete', old.rowid, old.title, old.summary);
    INSERT INTO memory_entries_text (rowid, title, summary)
    VALUES (new.rowid, new.title, new.summary);
END;
CREATE TABLE memory_events (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    occurred_at TEXT NOT NULL,
    scope TEXT NOT NULL,
    scope_ref TEXT,
    kind TEXT NOT NULL,
    body TEXT NOT NULL,
    source TEXT,
    compressed_at TEXT,
    entry_id TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX memory_events_uncompressed ON memory_events (tenant_id, compressed_at);
CREATE TABLE entity_types (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    slug TEXT NOT NULL,
    label_singular TEXT NOT NULL,
    label_plural TEXT NOT NULL,
    icon TEXT,
    schema TEXT NOT NULL DEFAULT '{}',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (tenant_id, slug)
);
CREATE TABLE entities (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    entity_type TEXT NOT NULL,
    name TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'active',
    fields TEXT NOT NULL DEFAULT '{}',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX entities_by_status ON entities (tenant_id, status, name);
CREATE TABLE projects (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    entity_id TEXT NOT NULL REFERENCES entities(id),
    name TEXT NOT NULL,
    description TEXT,
    status TEXT NOT NULL DEFAULT 'active',
    due_at TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX projects_by_entity ON projects (tenant_id, entity_id);
-- One row per layer: the institution's (ref_id ''), an entity's or a project's.
CREATE TABLE context_layers (
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    layer TEXT NOT NULL,
    ref_id TEXT NOT NULL,
    sections TEXT NOT NULL DEFAULT '{}',
    updated_at TEXT NOT NULL,
    PRIMARY KEY (tenant_id, layer, ref_id)
);
CREATE TABLE workspace_profiles (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    slug TEXT NOT NULL,
    name TEXT NOT NULL,
    description TEXT,
    icon TEXT,
    skill_palette TEXT NOT NULL DEFAULT '[]',
    tool_types TEXT NOT NULL DEFAULT '[]',
    daily_open_routine TEXT,
    is_default INTEGER NOT NULL DEFAULT 0,
    pack_slug TEXT,
    source TEXT NOT NULL DEFAULT 'custom',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (tenant_id, slug)
);
CREATE TABLE current_workspace_profiles (
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    user_id TEXT NOT NULL,
    profile_id TEXT NOT NULL,
    overrides TEXT NOT NULL DEFAULT '{}',
    updated_at TEXT NOT NULL,
    PRIMARY KEY (tenant_id, user_id)
);

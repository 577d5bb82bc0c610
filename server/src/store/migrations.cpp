#include "store/migrations.hpp"

#include "store/database.hpp"
#include "util/time.hpp"

#include <string>

namespace zenlark::store {

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> list = {
        {1, "tenants, users and hashed API keys", R"sql(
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
)sql"},
        {2, "device sign-in codes", R"sql(
CREATE TABLE device_codes (
    id TEXT PRIMARY KEY,
    device_code_hash TEXT NOT NULL UNIQUE,
    user_code TEXT NOT NULL UNIQUE,
    client_name TEXT NOT NULL,
    status TEXT NOT NULL,
    tenant_id TEXT REFERENCES tenants(id),
    user_id TEXT REFERENCES users(id),
    created_at TEXT NOT NULL,
    expires_at TEXT NOT NULL,
    last_poll_at TEXT
);
)sql"},
        {3, "model usage per request", R"sql(
CREATE TABLE usage_events (
    id INTEGER PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    user_id TEXT,
    model TEXT NOT NULL,
    provider TEXT NOT NULL,
    tokens_prompt INTEGER NOT NULL,
    tokens_completion INTEGER NOT NULL,
    estimated_cost REAL NOT NULL,
    status INTEGER NOT NULL,
    duration_ms INTEGER NOT NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX usage_events_tenant_time ON usage_events (tenant_id, created_at);
)sql"},
        {4, "library: skills and versions, assistants, automations, tools, runs", R"sql(
CREATE TABLE skills (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    name TEXT NOT NULL,
    slug TEXT NOT NULL,
    description TEXT,
    icon TEXT,
    category TEXT,
    visibility TEXT NOT NULL DEFAULT 'team',
    status TEXT NOT NULL DEFAULT 'draft',
    published_at TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (tenant_id, slug)
);
CREATE TABLE skill_versions (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    skill_id TEXT NOT NULL REFERENCES skills(id) ON DELETE CASCADE,
    version INTEGER NOT NULL,
    system_prompt TEXT NOT NULL,
    user_prompt_template TEXT,
    required_tools TEXT NOT NULL DEFAULT '[]',
    model_preference TEXT,
    model_tier TEXT NOT NULL DEFAULT 'standard',
    parameters TEXT NOT NULL DEFAULT '{}',
    example_inputs TEXT NOT NULL DEFAULT '[]',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (skill_id, version)
);
CREATE TABLE assistants (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    name TEXT NOT NULL,
    description TEXT,
    icon TEXT,
    system_prompt TEXT NOT NULL,
    tools TEXT NOT NULL DEFAULT '[]',
    skills TEXT NOT NULL DEFAULT '[]',
    model_preference TEXT,
    status TEXT NOT NULL DEFAULT 'paused',
    trigger_type TEXT NOT NULL DEFAULT 'manual',
    trigger_config TEXT NOT NULL DEFAULT '{}',
    last_run_at TEXT,
    last_run_status TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE automations (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    name TEXT NOT NULL,
    description TEXT,
    icon TEXT,
    system_prompt TEXT NOT NULL,
    tools TEXT NOT NULL DEFAULT '[]',
    skills TEXT NOT NULL DEFAULT '[]',
    channels TEXT NOT NULL DEFAULT '[]',
    model_preference TEXT,
    schedule_cron TEXT NOT NULL,
    schedule_timezone TEXT NOT NULL DEFAULT 'UTC',
    status TEXT NOT NULL DEFAULT 'paused',
    last_run_at TEXT,
    last_run_status TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE tools (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    name TEXT NOT NULL,
    tool_type TEXT NOT NULL,
    icon TEXT,
    config TEXT NOT NULL DEFAULT '{}',
    permissions TEXT NOT NULL DEFAULT '{}',
    status TEXT NOT NULL DEFAULT 'connected',
    catalogue_slug TEXT,
    last_tested_at TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE runs (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    parent_kind TEXT NOT NULL,
    parent_id TEXT NOT NULL,
    status TEXT NOT NULL,
    trigger_type TEXT NOT NULL,
    trigger_source TEXT,
    input TEXT,
    model_used TEXT,
    tokens_prompt INTEGER,
    tokens_completion INTEGER,
    estimated_cost REAL NOT NULL DEFAULT 0,
    started_at TEXT NOT NULL,
    completed_at TEXT,
    duration_ms INTEGER,
    error_message TEXT,
    output_preview TEXT,
    output TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX skills_tenant ON skills (tenant_id);
CREATE INDEX skill_versions_skill ON skill_versions (skill_id, version);
CREATE INDEX assistants_tenant ON assistants (tenant_id);
CREATE INDEX automations_tenant ON automations (tenant_id);
CREATE INDEX tools_tenant ON tools (tenant_id);
CREATE INDEX runs_parent ON runs (tenant_id, parent_kind, parent_id, started_at);
)sql"},
        {5, "run queue: who queued a run and when, and the queue's order", R"sql(
ALTER TABLE runs ADD COLUMN user_id TEXT;
ALTER TABLE runs ADD COLUMN queued_at TEXT NOT NULL DEFAULT '';
UPDATE runs SET queued_at = started_at;
CREATE INDEX runs_queue ON runs (queued_at) WHERE status = 'queued';
)sql"},
    };
    return list;
}

int schema_version(Database& db) {
    db.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL, "
            "description TEXT NOT NULL, applied_at TEXT NOT NULL)");
    auto stmt = db.prepare("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    stmt.step();
    return static_cast<int>(stmt.integer(0));
}

int migrate(Database& db, int target_version) {
    const auto& list = migrations();
    if (target_version < 0)
        target_version = list.back().version;
    int current = schema_version(db);
    if (current > list.back().version)
        throw DatabaseError("the data directory was written by a newer zenlark-gateway (schema " +
                            std::to_string(current) + ", this binary knows " +
                            std::to_string(list.back().version) + ")");
    for (const auto& migration : list) {
        if (migration.version <= current || migration.version > target_version)
            continue;
        WriteTransaction tx(db);
        // Re-check under the write lock: another process may have migrated meanwhile.
        if (schema_version(db) >= migration.version)
            continue;
        db.exec(migration.sql);
        db.prepare("INSERT INTO schema_version (version, description, applied_at) VALUES (?, ?, ?)")
            .bind(1, migration.version)
            .bind(2, migration.description)
            .bind(3, util::now_iso())
            .run();
        tx.commit();
        current = migration.version;
    }
    return current;
}

} // namespace zenlark::store

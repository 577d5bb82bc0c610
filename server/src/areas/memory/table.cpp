/*
 * Defines the memory entry and event tables and the queries over them. It covers filtered
 * listings, the full-text search string for SQLite FTS5 or a PostgreSQL tsquery, and the two steps
 * of compaction: grouping a tenant's uncompressed events by scope, then folding one group into a
 * new entry. Listing conditions collect in a Query, whose values are bound after the tenant id and
 * before the limit.
 */
#include "areas/memory/table.hpp"

#include "util/time.hpp"

namespace zenlark::areas::memory {

using json = nlohmann::json;
using store::ColumnType;
using store::Need;

// Serves as the one_of rule for the scope column of both tables, and as the list the scope filter
// checks against.
const std::vector<std::string>& scopes() {
    static const std::vector<std::string> list = {"institutional", "entity", "project", "team"};
    return list;
}

// The interface parses `tags` from text.
const store::TableSpec& entry_table() {
    // The final argument is the listing order used by run_list: importance first, then last
    // update, with rowid breaking ties.
    static const store::TableSpec spec{
        "memory_entries",
        {{"id", ColumnType::Text},
         {"tenant_id", ColumnType::Text},
         {"scope", ColumnType::Text, "scope", Need::Required, store::one_of(scopes())},
         {"scope_ref", ColumnType::Text, "scopeRef", Need::Nullable, store::text(0, 255)},
         {"title", ColumnType::Text, "title", Need::Required, store::text(1, 255)},
         {"summary", ColumnType::Text, "summary", Need::Required, store::text(1, 50000)},
         {"importance", ColumnType::Integer, "importance", Need::Optional, store::integer(1, 5)},
         {"tags", ColumnType::JsonText, "tags", Need::Optional, store::text_array()},
         {"source", ColumnType::Text, "source", Need::Nullable, store::text(0, 100)},
         {"created_at", ColumnType::Text},
         {"updated_at", ColumnType::Text}},
        "importance DESC, updated_at DESC, rowid DESC"};
    return spec;
}

// `occurred_at` is checked by the route (a time, not any text); `entry_id`
// names the curated entry the compactor folded the event into.
const store::TableSpec& event_table() {
    // The columns without a member name are set only by code: occurred_at by the event route, and
    // compressed_at and entry_id by fold.
    static const store::TableSpec spec{
        "memory_events",
        {{"id", ColumnType::Text},
         {"tenant_id", ColumnType::Text},
         {"occurred_at", ColumnType::Text},
         {"scope", ColumnType::Text, "scope", Need::Required, store::one_of(scopes())},
         {"scope_ref", ColumnType::Text, "scopeRef", Need::Nullable, store::text(0, 255)},
         {"kind", ColumnType::Text, "kind", Need::Required, store::text(1, 100)},
         {"body", ColumnType::Text, "body", Need::Required, store::text(1, 50000)},
         {"source", ColumnType::Text, "source", Need::Nullable, store::text(0, 100)},
         {"compressed_at", ColumnType::Text},
         {"entry_id", ColumnType::Text},
         {"created_at", ColumnType::Text},
         {"updated_at", ColumnType::Text}},
        "occurred_at DESC, rowid DESC"};
    return spec;
}

// Each run of letters, digits or non-ASCII bytes is one word made into a prefix term. "foo-bar
// baz" gives "foo"* "bar"* "baz"* on SQLite and foo:* & bar:* & baz:* on PostgreSQL.
std::string full_text_query(const std::string& search, store::Dialect dialect) {
    std::string query, word;
    auto flush = [&] {
        if (word.empty())
            return;
        // Words hold only letters, digits and high bytes, so a word can neither break out of its
        // quotes nor disturb the :* suffix.
        if (dialect == store::Dialect::Sqlite)
            query += (query.empty() ? "\"" : " \"") + word + "\"*";
        else
            query += (query.empty() ? "" : " & ") + word + ":*";
        word.clear();
    };
    for (unsigned char c : search) {
        // Bytes of multi-byte UTF-8 characters belong to words, as FTS5's
        // default tokenizer reads them.
        if (std::isalnum(c) || c >= 0x80)
            word += static_cast<char>(c);
        else
            flush();
    }
    flush();
    return query;
}

namespace {

// Each add appends one condition with its single ? and pushes its value, so the values stay in the
// same order as the placeholders in where.
struct Query {
    std::string where;
    std::vector<std::string> values;

    void add(const std::string& condition, std::string value) {
        where += " AND " + condition;
        values.push_back(std::move(value));
    }
};

Query scope_conditions(const std::string& scope, const std::optional<std::string>& scope_ref) {
    Query query;
    if (!scope.empty())
        query.add("scope = ?", scope);
    if (scope_ref)
        query.add("scope_ref = ?", *scope_ref);
    return query;
}

json run_list(store::Database& db, const store::TableSpec& spec, const std::string& tenant_id,
              const Query& query, int limit) {
    // The tenant condition always comes first: it binds index 1, the query values take 2 onward,
    // and the limit binds last.
    auto stmt = db.prepare(store::select_list(spec) + " WHERE tenant_id = ?" + query.where +
                           " ORDER BY " + spec.order + " LIMIT ?");
    stmt.bind(1, tenant_id);
    int index = 2;
    for (const auto& value : query.values)
        stmt.bind(index++, value);
    stmt.bind(index, limit);
    auto rows = json::array();
    while (stmt.step())
        rows.push_back(store::read_row(stmt, spec));
    return rows;
}

} // namespace

json list_entries(store::Database& db, const std::string& tenant_id, const EntryFilter& filter) {
    auto query = scope_conditions(filter.scope, filter.scope_ref);
    bool sqlite = db.dialect() == store::Dialect::Sqlite;
    // On SQLite, any tags text that is not valid JSON is read as an empty array; on PostgreSQL an
    // empty text is. Such rows then never match.
    if (!filter.tag.empty())
        query.add(sqlite ? "EXISTS (SELECT 1 FROM json_each(CASE WHEN json_valid(tags) THEN tags "
                           "ELSE '[]' END) WHERE lower(value) = lower(?))"
                         : "EXISTS (SELECT 1 FROM jsonb_array_elements_text(COALESCE(NULLIF(tags, "
                           "''), '[]')::jsonb) AS tag(value) WHERE lower(value) = lower(?))",
                  filter.tag);
    // A search with no word adds no condition. SQLite matches through the memory_entries_text
    // table by rowid, PostgreSQL through the search_text column.
    if (auto words = full_text_query(filter.search, db.dialect()); !words.empty())
        query.add(sqlite ? "rowid IN (SELECT rowid FROM memory_entries_text WHERE "
                           "memory_entries_text MATCH ?)"
                         : "search_text @@ to_tsquery('simple', ?)",
                  words);
    return run_list(db, entry_table(), tenant_id, query, filter.limit);
}

json list_events(store::Database& db, const std::string& tenant_id, const EventFilter& filter) {
    return run_list(db, event_table(), tenant_id, scope_conditions(filter.scope, filter.scope_ref),
                    filter.limit);
}

std::vector<EventGroup> uncompressed_groups(store::Database& db, const std::string& tenant_id,
                                            size_t most_per_group) {
    // Ordering by scope, then by ref with null and empty alike, lets one pass start a new group at
    // each change, oldest event first within each.
    auto stmt = db.prepare("SELECT scope, scope_ref, id, occurred_at, kind, body, source "
                           "FROM memory_events WHERE tenant_id = ? AND compressed_at IS NULL "
                           "ORDER BY scope, COALESCE(scope_ref, ''), occurred_at, rowid");
    stmt.bind(1, tenant_id);
    std::vector<EventGroup> groups;
    while (stmt.step()) {
        auto scope = stmt.text(0);
        auto scope_ref = stmt.optional_text(1);
        if (groups.empty() || groups.back().scope != scope ||
            groups.back().scope_ref.value_or("") != scope_ref.value_or(""))
            groups.push_back({scope, scope_ref, {}});
        // Rows beyond most_per_group are skipped, not split into a second group, and wait for a
        // later run. With a limit of 200, a scope of 250 events folds its oldest 200 now and the
        // other 50 next time.
        if (groups.back().events.size() < most_per_group)
            groups.back().events.push_back(
                {stmt.text(2), stmt.text(3), stmt.text(4), stmt.text(5), stmt.optional_text(6)});
    }
    return groups;
}

std::optional<std::string> fold(store::Database& db, const std::string& tenant_id,
                                const EventGroup& group,
                                const std::vector<store::ColumnValue>& entry) {
    // Rechecks every event inside the caller's write. If any is gone or already compressed,
    // nothing is inserted or updated.
    for (const auto& event : group.events) {
        auto check = db.prepare("SELECT compressed_at IS NULL FROM memory_events "
                                "WHERE tenant_id = ? AND id = ?");
        check.bind(1, tenant_id).bind(2, event.id);
        if (!check.step() || check.integer(0) == 0)
            return std::nullopt;
    }
    auto id = store::insert_record(db, entry_table(), tenant_id, entry);
    // All of the group's events get one shared timestamp for compressed_at and updated_at.
    auto now = util::now_iso();
    for (const auto& event : group.events)
        db.prepare("UPDATE memory_events SET compressed_at = ?, entry_id = ?, updated_at = ? "
                   "WHERE tenant_id = ? AND id = ?")
            .bind(1, now)
            .bind(2, id)
            .bind(3, now)
            .bind(4, tenant_id)
            .bind(5, event.id)
            .run();
    return id;
}

// Lists each tenant with at least one uncompressed event once; queue_compactions uses this list to
// pick which tenants to queue.
std::vector<std::string> tenants_with_uncompressed_events(store::Database& db) {
    auto stmt =
        db.prepare("SELECT DISTINCT tenant_id FROM memory_events WHERE compressed_at IS NULL");
    std::vector<std::string> tenants;
    while (stmt.step())
        tenants.push_back(stmt.text(0));
    return tenants;
}

} // namespace zenlark::areas::memory

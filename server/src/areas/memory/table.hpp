#pragma once

#include "store/records.hpp"

#include <optional>
#include <string>
#include <vector>

namespace zenlark::areas::memory {

// Scopes in the order every selector lists them.
const std::vector<std::string>& scopes();

const store::TableSpec& entry_table();
const store::TableSpec& event_table();

struct EntryFilter {
    std::string scope; // empty: every scope
    std::optional<std::string> scope_ref;
    std::string tag;    // matches one tag exactly, ignoring case
    std::string search; // words that must all begin a word of the title or summary
    int limit = 50;
};
// Most important first, then most recently changed.
nlohmann::json list_entries(store::Database& db, const std::string& tenant_id,
                            const EntryFilter& filter);

struct EventFilter {
    std::string scope;
    std::optional<std::string> scope_ref;
    int limit = 50;
};
// Newest first.
nlohmann::json list_events(store::Database& db, const std::string& tenant_id,
                           const EventFilter& filter);

// The full-text query for a search text (FTS5's on SQLite, a tsquery on
// PostgreSQL): every word must begin a word of the entry, and no word is read
// as an operator; empty when the text has no word.
std::string full_text_query(const std::string& search, store::Dialect dialect);

struct Event {
    std::string id, occurred_at, kind, body;
    std::optional<std::string> source;
};
// The uncompressed events of one scope (and scope reference), oldest first.
struct EventGroup {
    std::string scope;
    std::optional<std::string> scope_ref;
    std::vector<Event> events;
};
std::vector<EventGroup> uncompressed_groups(store::Database& db, const std::string& tenant_id,
                                            size_t most_per_group);
// Adds the entry made from `group` and marks its events compressed into it;
// nothing (and no entry) when another run has folded any of them meanwhile.
// Call inside a write transaction.
std::optional<std::string> fold(store::Database& db, const std::string& tenant_id,
                                const EventGroup& group,
                                const std::vector<store::ColumnValue>& entry);
std::vector<std::string> tenants_with_uncompressed_events(store::Database& db);

} // namespace zenlark::areas::memory

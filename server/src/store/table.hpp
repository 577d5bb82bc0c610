#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zenlark::store {

enum class ColumnType {
    Text,
    Integer,
    Real,
    Json,     // JSON held as text and answered as JSON
    JsonText, // JSON held as text and answered as that text, which the interface parses
};

// Whether a create body must carry the member; an update body may leave out any.
enum class Need {
    Required, // must be present on create
    Optional, // may be absent
    Nullable, // may be absent or null
};

// Checks a member's value; returns a failure text naming the member path, or nothing.
using JsonCheck =
    std::function<std::optional<std::string>(const std::string& member, const nlohmann::json&)>;

// How a request-body member is checked before it becomes the column's value.
struct Rule {
    enum class Kind { None, Text, Slug, OneOf, Cron, TimeZone, Json, Integer, Flag };
    Kind kind = Kind::None;
    size_t min = 0, max = 0;              // Text: length in characters; Integer: range
    std::vector<std::string> values = {}; // OneOf
    JsonCheck check = {};                 // Json
};

Rule text(size_t min, size_t max);
Rule slug();
Rule one_of(std::vector<std::string> values);
Rule cron();
Rule time_zone(); // an IANA zone name the system's zone database knows
Rule json_value(JsonCheck check);
Rule text_array();
Rule integer(size_t min, size_t max);
Rule flag(); // a boolean, stored as 1 or 0

// Checks several tables share.
std::optional<std::string> check_text_array(const std::string& path, const nlohmann::json& value);
std::optional<std::string> check_any_object(const std::string& path, const nlohmann::json& value);
std::optional<std::string> check_text_map(const std::string& path, const nlohmann::json& value);

// One column of a table: its name (also the member it is answered as), its
// type, and, when a request body may set it, the body member, need and rule.
struct ColumnSpec {
    std::string name;
    ColumnType type;
    std::string member = {}; // empty: no body sets this column
    Need need = Need::Optional;
    Rule rule = {};
};

// A tenant-scoped table: every row has `id` and `tenant_id`, and every
// statement in store/records.hpp filters by the tenant, so a row of another
// tenant is simply not found. `columns` are the record's members in reply
// order; table and column names come from these definitions, never from a
// request.
struct TableSpec {
    std::string table;
    std::vector<ColumnSpec> columns;
    std::string order = "created_at, rowid";
};

} // namespace zenlark::store

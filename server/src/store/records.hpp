#pragma once

#include "store/database.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zenlark::store {

enum class ColumnType { Text, Integer, Real };

struct ColumnSpec {
    std::string name;
    ColumnType type;
};

// A tenant-scoped table of library records: every row has `id` and
// `tenant_id`, and every statement below filters by the tenant, so a row of
// another tenant is simply not found. Table and column names come from the
// specs compiled into the Gateway, never from a request.
struct TableSpec {
    std::string table;
    std::vector<ColumnSpec> columns; // the record's members, in reply order
    std::string order = "created_at, rowid";
};

// One value to write: null, an integer, a real or a text.
struct ColumnValue {
    std::string column;
    nlohmann::json value;
};

// Inserts a row with a new id, the tenant and created_at/updated_at set to now;
// returns the id.
std::string insert_record(Database& db, const TableSpec& spec, const std::string& tenant_id,
                          const std::vector<ColumnValue>& values);
// False when the tenant has no such row.
bool update_record(Database& db, const TableSpec& spec, const std::string& tenant_id,
                   const std::string& id, const std::vector<ColumnValue>& values);
bool delete_record(Database& db, const TableSpec& spec, const std::string& tenant_id,
                   const std::string& id);
std::optional<nlohmann::json> find_record(Database& db, const TableSpec& spec,
                                          const std::string& tenant_id, const std::string& id);
nlohmann::json list_records(Database& db, const TableSpec& spec, const std::string& tenant_id,
                            const std::string& where = {},
                            const std::vector<std::string>& where_values = {});

void bind_value(Statement& stmt, int index, const nlohmann::json& value);

} // namespace zenlark::store

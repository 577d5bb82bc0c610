#pragma once

#include "store/database.hpp"
#include "store/table.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zenlark::store {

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
// "SELECT <the table's columns> FROM <table>", and the row it reads as the
// record: Json columns parsed, JsonText columns as stored.
std::string select_list(const TableSpec& spec);
nlohmann::json read_row(const Statement& stmt, const TableSpec& spec);

} // namespace zenlark::store

#include "store/records.hpp"

#include "util/crypto.hpp"
#include "util/json.hpp"
#include "util/time.hpp"

namespace zenlark::store {

using json = nlohmann::json;

namespace {
// A value that no longer parses (written by hand, say, or stored nested
// deeper than we now accept) is answered as the text it is rather than lost.
json parsed_or_text(const std::string& text) {
    auto value = util::parse_json(text);
    auto* parsed = std::get_if<json>(&value);
    return parsed ? std::move(*parsed) : json(text);
}
} // namespace

std::string select_list(const TableSpec& spec) {
    std::string sql;
    for (const auto& column : spec.columns)
        sql += (sql.empty() ? "" : ", ") + column.name;
    return "SELECT " + sql + " FROM " + spec.table;
}

json read_row(const Statement& stmt, const TableSpec& spec) {
    json row = json::object();
    for (size_t i = 0; i < spec.columns.size(); ++i) {
        const auto& column = spec.columns[i];
        int index = static_cast<int>(i);
        if (stmt.is_null(index))
            row[column.name] = nullptr;
        else if (column.type == ColumnType::Integer)
            row[column.name] = stmt.integer(index);
        else if (column.type == ColumnType::Real)
            row[column.name] = stmt.real(index);
        else if (column.type == ColumnType::Json)
            row[column.name] = parsed_or_text(stmt.text(index));
        else
            row[column.name] = stmt.text(index);
    }
    return row;
}

void bind_value(Statement& stmt, int index, const json& value) {
    if (value.is_null())
        stmt.bind_null(index);
    else if (value.is_string())
        stmt.bind(index, value.get_ref<const std::string&>());
    else if (value.is_boolean())
        stmt.bind(index, value.get<bool>() ? 1 : 0);
    else if (value.is_number_integer())
        stmt.bind(index, value.get<int64_t>());
    else if (value.is_number())
        stmt.bind(index, value.get<double>());
    else
        stmt.bind(index, value.dump());
}

std::string insert_record(Database& db, const TableSpec& spec, const std::string& tenant_id,
                          const std::vector<ColumnValue>& values) {
    auto id = util::uuid_v4();
    auto now = util::now_iso();
    std::string columns = "id, tenant_id, created_at, updated_at";
    std::string marks = "?, ?, ?, ?";
    for (const auto& value : values) {
        columns += ", " + value.column;
        marks += ", ?";
    }
    auto stmt =
        db.prepare("INSERT INTO " + spec.table + " (" + columns + ") VALUES (" + marks + ")");
    stmt.bind(1, id).bind(2, tenant_id).bind(3, now).bind(4, now);
    int index = 5;
    for (const auto& value : values)
        bind_value(stmt, index++, value.value);
    stmt.run();
    return id;
}

bool update_record(Database& db, const TableSpec& spec, const std::string& tenant_id,
                   const std::string& id, const std::vector<ColumnValue>& values) {
    std::string assignments = "updated_at = ?";
    for (const auto& value : values)
        assignments += ", " + value.column + " = ?";
    auto stmt = db.prepare("UPDATE " + spec.table + " SET " + assignments +
                           " WHERE tenant_id = ? AND id = ?");
    stmt.bind(1, util::now_iso());
    int index = 2;
    for (const auto& value : values)
        bind_value(stmt, index++, value.value);
    stmt.bind(index, tenant_id).bind(index + 1, id).run();
    return db.changes() > 0;
}

bool delete_record(Database& db, const TableSpec& spec, const std::string& tenant_id,
                   const std::string& id) {
    db.prepare("DELETE FROM " + spec.table + " WHERE tenant_id = ? AND id = ?")
        .bind(1, tenant_id)
        .bind(2, id)
        .run();
    return db.changes() > 0;
}

std::optional<json> find_record(Database& db, const TableSpec& spec, const std::string& tenant_id,
                                const std::string& id) {
    auto stmt = db.prepare(select_list(spec) + " WHERE tenant_id = ? AND id = ?");
    stmt.bind(1, tenant_id).bind(2, id);
    if (!stmt.step())
        return std::nullopt;
    return read_row(stmt, spec);
}

json list_records(Database& db, const TableSpec& spec, const std::string& tenant_id,
                  const std::string& where, const std::vector<std::string>& where_values) {
    auto stmt =
        db.prepare(select_list(spec) + " WHERE tenant_id = ?" +
                   (where.empty() ? "" : " AND (" + where + ")") + " ORDER BY " + spec.order);
    stmt.bind(1, tenant_id);
    int index = 2;
    for (const auto& value : where_values)
        stmt.bind(index++, value);
    auto rows = json::array();
    while (stmt.step())
        rows.push_back(read_row(stmt, spec));
    return rows;
}

} // namespace zenlark::store

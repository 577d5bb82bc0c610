#pragma once

#include "http/message.hpp"
#include "store/records.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zenlark::api {

// Create bodies must carry their required members; an update body is the same
// schema with every member optional.
enum class BodyKind { Create, Update };

using BodyValues = std::variant<std::vector<store::ColumnValue>, http::Response>;
// The values to write, or the failure text naming the member.
using MemberValues = std::variant<std::vector<store::ColumnValue>, std::string>;

// Checks the members of `body` that `columns` name, in column order, against
// each column's rule, and returns the values to write or a 400 naming the
// first member that failed. Members no column names are ignored.
BodyValues read_members(const nlohmann::json& body, const std::vector<store::ColumnSpec>& columns,
                        BodyKind kind);
// The same check, answering the failure text instead of a 400, for bodies
// nested in a larger document whose path the caller puts in front.
MemberValues check_members(const nlohmann::json& body,
                           const std::vector<store::ColumnSpec>& columns, BodyKind kind);
// Parses the request body as a JSON object and reads it against the table.
BodyValues read_body(const http::Request& request, const store::TableSpec& table, BodyKind kind);

// A whole-number query member from `min` to `max`, or `fallback` when absent;
// a 400 naming the member otherwise.
std::variant<int, http::Response>
query_number(const http::Request& request, const std::string& name, int fallback, int min, int max);

// Length in characters (UTF-8 code points), as the rules count it.
size_t character_count(const std::string& text);
bool is_valid_cron(const std::string& text);

} // namespace zenlark::api

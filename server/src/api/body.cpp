/*
 * Validates the members of a JSON request body against a table's column specs and turns them into
 * the values the store writes. read_body parses the request, read_members turns a failure text
 * into a 400, and check_members walks the columns in order and stops at the first failure.
 * check_member sends each present value to the checker for its rule kind, which answers either the
 * value to store, sometimes converted, or a failure text naming the member. query_number applies a
 * similar bounds check to one query parameter.
 */
#include "api/body.hpp"

#include "runner/cron.hpp"
#include "runner/zoned_schedule.hpp"

#include <algorithm>
#include <charconv>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace zenlark::api {

using json = nlohmann::json;

size_t character_count(const std::string& text) {
    size_t count = 0;
    // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), so each code point counts
    // once: "é" is two bytes but one character.
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

bool is_valid_cron(const std::string& text) {
    std::istringstream in(text);
    std::string field;
    int fields = 0;
    // Fields are split on any whitespace, and exactly five are needed; an empty text has zero
    // fields and fails.
    while (in >> field) {
        ++fields;
        if (field == "*")
            continue;
        for (char c : field)
            if (!(std::isdigit(static_cast<unsigned char>(c)) || c == ',' || c == '-' || c == '/'))
                return false;
    }
    return fields == 5;
}

namespace {

using Checked = std::variant<json, std::string>; // the value to store, or a failure text

std::string length_range(const store::Rule& rule) {
    // With min 2 and max 40 this reads "2 to 40"; with min 0 it reads "up to 40".
    return rule.min > 0 ? std::to_string(rule.min) + " to " + std::to_string(rule.max)
                        : "up to " + std::to_string(rule.max);
}

Checked check_text(const store::ColumnSpec& column, const json& value) {
    const auto& member = column.member;
    if (!value.is_string())
        return member + " must be text of " + length_range(column.rule) + " characters" +
               (column.need == store::Need::Nullable ? " or null" : "");
    auto length = character_count(value.get_ref<const std::string&>());
    if (length < column.rule.min || length > column.rule.max)
        return member + " must be text of " + length_range(column.rule) + " characters";
    return value;
}

Checked check_slug(const store::ColumnSpec& column, const json& value) {
    static const std::regex pattern("^[a-z0-9-]{2,63}$");
    if (!value.is_string() || !std::regex_match(value.get_ref<const std::string&>(), pattern))
        return column.member + " must be 2 to 63 characters of a-z, 0-9 and -";
    return value;
}

Checked check_one_of(const store::ColumnSpec& column, const json& value) {
    const auto& values = column.rule.values;
    if (value.is_string() && std::find(values.begin(), values.end(),
                                       value.get_ref<const std::string&>()) != values.end())
        return value;
    std::string list;
    for (const auto& allowed : values)
        list += (list.empty() ? "" : ", ") + allowed;
    return column.member + " must be one of " + list;
}

Checked check_cron(const store::ColumnSpec& column, const json& value) {
    if (!value.is_string() || !is_valid_cron(value.get_ref<const std::string&>()))
        return column.member + " must be five cron fields, each * or made of 0-9 , - /";
    // A schedule the runner cannot read would silently never fire.
    if (!runner::CronSchedule::parse(value.get_ref<const std::string&>()))
        return column.member + " has a value out of range (minute 0-59, hour 0-23, day 1-31, "
                               "month 1-12, weekday 0-7)";
    return value;
}

Checked check_time_zone(const store::ColumnSpec& column, const json& value) {
    if (!value.is_string() || !runner::find_zone(value.get_ref<const std::string&>()))
        return column.member + " must be a time zone name such as Europe/Berlin or UTC";
    return value;
}

Checked check_json(const store::ColumnSpec& column, const json& value) {
    // rule.check answers a failure text or nothing. On success the value is stored as its
    // serialized text, so the object {"a":1} becomes the string {"a":1}.
    if (auto failure = column.rule.check(column.member, value))
        return *failure;
    // Records hold these members as JSON text.
    return json(value.dump());
}

Checked check_integer(const store::ColumnSpec& column, const json& value) {
    auto min = static_cast<int64_t>(column.rule.min), max = static_cast<int64_t>(column.rule.max);
    // Only JSON integers pass, so 3.0 is refused even though it is whole; both bounds are
    // inclusive.
    if (!value.is_number_integer() || value.get<int64_t>() < min || value.get<int64_t>() > max)
        return column.member + " must be a whole number from " + std::to_string(min) + " to " +
               std::to_string(max);
    return value;
}

Checked check_flag(const store::ColumnSpec& column, const json& value) {
    if (!value.is_boolean())
        return column.member + " must be true or false";
    // Booleans are stored as the integers 1 and 0.
    return json(value.get<bool>() ? 1 : 0);
}

Checked check_member(const store::ColumnSpec& column, const json& value) {
    using Kind = store::Rule::Kind;
    // Null is accepted early only for text and JSON rules on nullable columns. For any other kind,
    // or a required column, null falls through to a checker that refuses it.
    bool nullable = column.rule.kind == Kind::Text || column.rule.kind == Kind::Json;
    if (nullable && value.is_null() && column.need == store::Need::Nullable)
        return json(nullptr);
    switch (column.rule.kind) {
    case Kind::Text:
        return check_text(column, value);
    case Kind::Slug:
        return check_slug(column, value);
    case Kind::OneOf:
        return check_one_of(column, value);
    case Kind::Cron:
        return check_cron(column, value);
    case Kind::TimeZone:
        return check_time_zone(column, value);
    case Kind::Json:
        return check_json(column, value);
    case Kind::Integer:
        return check_integer(column, value);
    case Kind::Flag:
        return check_flag(column, value);
    case Kind::None:
        break;
    }
    // Reached only for Kind::None. The exception propagates out of the handler, where the router's
    // run turns it into a 500.
    throw std::logic_error("column " + column.name + " has a member but no rule");
}

} // namespace

MemberValues check_members(const json& body, const std::vector<store::ColumnSpec>& columns,
                           BodyKind kind) {
    std::vector<store::ColumnValue> values;
    for (const auto& column : columns) {
        if (column.member.empty())
            continue;
        auto it = body.find(column.member);
        if (it == body.end()) {
            // A missing member fails only when it is required and the body creates a record.
            // Otherwise it is skipped, so an update writes just the members it carries.
            if (column.need == store::Need::Required && kind == BodyKind::Create)
                return column.member + " is required";
            continue;
        }
        auto checked = check_member(column, *it);
        if (auto* failure = std::get_if<std::string>(&checked))
            return *failure;
        // Values are keyed by the column name, which may differ from the body member name.
        values.push_back({column.name, std::get<json>(std::move(checked))});
    }
    return values;
}

BodyValues read_members(const json& body, const std::vector<store::ColumnSpec>& columns,
                        BodyKind kind) {
    auto checked = check_members(body, columns, kind);
    if (auto* failure = std::get_if<std::string>(&checked))
        return http::text_error(400, *failure);
    return std::get<std::vector<store::ColumnValue>>(std::move(checked));
}

BodyValues read_body(const http::Request& request, const store::TableSpec& table, BodyKind kind) {
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    return read_members(std::get<json>(parsed), table.columns, kind);
}

std::variant<int, http::Response> query_number(const http::Request& request,
                                               const std::string& name, int fallback, int min,
                                               int max) {
    // An absent parameter yields fallback, which is not checked against min and max.
    if (!request.query.count(name))
        return fallback;
    const auto& text = request.query.at(name);
    int value = 0;
    // The whole text must parse: "12x", an empty value, a leading plus or a number too big for int
    // all fail, as does one outside min to max.
    auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (fault != std::errc{} || end != text.data() + text.size() || value < min || value > max)
        return http::text_error(400, name + " must be a whole number from " + std::to_string(min) +
                                         " to " + std::to_string(max));
    return value;
}

} // namespace zenlark::api

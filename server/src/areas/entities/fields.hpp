#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zenlark::areas::entities {

// An entity type's schema: field key -> {label, type, placeholder}, where type
// is text, number, date or textarea.
std::optional<std::string> check_schema(const std::string& member, const nlohmann::json& value);

// Field values against the schema of their type: only the schema's keys;
// text and textarea take text, number a number (or an empty text, which the
// field editor sends for a cleared input), date a calendar date text; any
// may be null.
std::optional<std::string> check_fields(const nlohmann::json& fields, const nlohmann::json& schema);

// A new entity's fields: every schema key it does not set, as null, so the
// field editor shows an input for each.
nlohmann::json with_schema_keys(nlohmann::json fields, const nlohmann::json& schema);

// YYYY-MM-DD, a real day.
bool is_calendar_date(const std::string& text);

} // namespace zenlark::areas::entities

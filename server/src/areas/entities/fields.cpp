/*
 * Checks JSON for entity types and their entities and returns the first failure as a message that
 * names its JSON path, or nullopt when everything passes. check_schema checks a type's schema
 * object: the key count, each key's length, and each definition through check_definition.
 * check_fields checks an entity's field values against such a schema through check_value.
 * with_schema_keys adds every schema key missing from a new entity's fields as null.
 * is_calendar_date handles the date field type and is also used by the project route.
 */
#include "areas/entities/fields.hpp"

#include "api/body.hpp"

#include <array>
#include <chrono>
#include <regex>

namespace zenlark::areas::entities {

using json = nlohmann::json;

namespace {
// The failure messages below spell out 100 and 20000 literally, so they must change together with
// these constants.
constexpr size_t most_fields = 100;
constexpr size_t longest_value = 20000;
// check_definition compares the type against these names exactly, so the match is case-sensitive.
const std::array<std::string, 4> field_types = {"text", "number", "date", "textarea"};

// label and type are required, and type must be one of field_types. placeholder may be absent,
// null or text.
std::optional<std::string> check_definition(const std::string& path, const json& definition) {
    if (!definition.is_object())
        return path + " must be an object with label, type and placeholder";
    if (!definition.contains("label") || !definition["label"].is_string() ||
        api::character_count(definition["label"].get<std::string>()) > 255)
        return path + ".label must be text of up to 255 characters";
    if (!definition.contains("type") || !definition["type"].is_string() ||
        std::find(field_types.begin(), field_types.end(), definition["type"].get<std::string>()) ==
            field_types.end())
        return path + ".type must be one of text, number, date, textarea";
    if (definition.contains("placeholder") && !definition["placeholder"].is_string() &&
        !definition["placeholder"].is_null())
        return path + ".placeholder must be text";
    return std::nullopt;
}

std::optional<std::string> check_value(const std::string& path, const std::string& type,
                                       const json& value) {
    // null passes for every field type.
    if (value.is_null())
        return std::nullopt;
    if (type == "number") {
        // Any JSON number passes, integer or not. The empty text passes because the field editor
        // sends it for a cleared number input.
        if (value.is_number() || (value.is_string() && value.get<std::string>().empty()))
            return std::nullopt;
        return path + " must be a number";
    }
    // Every type other than number needs text.
    if (!value.is_string())
        return path + " must be text";
    const auto& text = value.get_ref<const std::string&>();
    if (api::character_count(text) > longest_value)
        return path + " must be text of up to 20000 characters";
    // An empty date text passes, just as an empty text passes for a number.
    if (type == "date" && !text.empty() && !is_calendar_date(text))
        return path + " must be a date such as 2025-01-31";
    return std::nullopt;
}
} // namespace

// The regex checks the shape, and year_month_day::ok checks that the day exists. "2024-02-29"
// passes, but "2025-02-29" and "2025-13-01" fail.
bool is_calendar_date(const std::string& text) {
    static const std::regex pattern(R"(^(\d{4})-(\d{2})-(\d{2})$)");
    std::smatch match;
    if (!std::regex_match(text, match, pattern))
        return false;
    // stoi and stoul cannot throw here, because the regex has already matched only digits in each
    // group.
    std::chrono::year_month_day day{std::chrono::year(std::stoi(match[1])),
                                    std::chrono::month(std::stoul(match[2])),
                                    std::chrono::day(std::stoul(match[3]))};
    return day.ok();
}

std::optional<std::string> check_schema(const std::string& member, const json& value) {
    if (!value.is_object())
        return member + " must be an object mapping field keys to definitions";
    // For a JSON object, size() counts its keys.
    if (value.size() > most_fields)
        return member + " may define at most 100 fields";
    // Stops at the first bad key, visiting keys in the object's own iteration order.
    for (const auto& [key, definition] : value.items()) {
        if (key.empty() || api::character_count(key) > 64)
            return member + " keys must be 1 to 64 characters";
        if (auto failure = check_definition(member + "." + key, definition))
            return failure;
    }
    return std::nullopt;
}

std::optional<std::string> check_fields(const json& fields, const json& schema) {
    if (!fields.is_object())
        return "fields must be an object";
    for (const auto& [key, value] : fields.items()) {
        auto path = "fields." + key;
        // A schema that is not an object rejects every key. An empty fields object still passes.
        if (!schema.is_object() || !schema.contains(key))
            return path + " is not a field of this entity's type";
        // A definition without a type is treated as text.
        if (auto failure = check_value(path, schema[key].value("type", "text"), value))
            return failure;
    }
    return std::nullopt;
}

// Keys the caller already set are left alone, and keys not in the schema are kept as they are.
json with_schema_keys(json fields, const json& schema) {
    if (schema.is_object())
        for (const auto& [key, definition] : schema.items())
            if (!fields.contains(key))
                fields[key] = nullptr;
    return fields;
}

} // namespace zenlark::areas::entities

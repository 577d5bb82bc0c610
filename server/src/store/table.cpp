/*
 * Builds the Rule values that column specs use to check request-body members, along with the
 * checks several tables share. Each factory fills only the fields its kind reads, and the rest
 * keep their defaults. text_array is a Json rule whose check is check_text_array.
 */
#include "store/table.hpp"

namespace zenlark::store {

using json = nlohmann::json;

Rule text(size_t min, size_t max) {
    return {Rule::Kind::Text, min, max};
}

Rule slug() {
    return {Rule::Kind::Slug};
}

Rule one_of(std::vector<std::string> values) {
    return {Rule::Kind::OneOf, 0, 0, std::move(values)};
}

Rule cron() {
    return {Rule::Kind::Cron};
}

Rule time_zone() {
    return {Rule::Kind::TimeZone};
}

Rule json_value(JsonCheck check) {
    return {Rule::Kind::Json, 0, 0, {}, std::move(check)};
}

Rule integer(size_t min, size_t max) {
    return {Rule::Kind::Integer, min, max};
}

Rule flag() {
    return {Rule::Kind::Flag};
}

Rule text_array() {
    return json_value(check_text_array);
}

// An empty array passes. The first item that is not a string fails the whole value.
std::optional<std::string> check_text_array(const std::string& path, const json& value) {
    if (!value.is_array())
        return path + " must be an array of texts";
    for (const auto& item : value)
        if (!item.is_string())
            return path + " must be an array of texts";
    return std::nullopt;
}

std::optional<std::string> check_any_object(const std::string& path, const json& value) {
    if (!value.is_object())
        return path + " must be an object";
    return std::nullopt;
}

// Failures name the exact member. For example, a path of "headers" with a numeric "x" gives
// "headers.x must be text".
std::optional<std::string> check_text_map(const std::string& path, const json& value) {
    if (!value.is_object())
        return path + " must be an object of texts";
    for (const auto& [key, item] : value.items())
        if (!item.is_string())
            return path + "." + key + " must be text";
    return std::nullopt;
}

} // namespace zenlark::store

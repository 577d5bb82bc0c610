#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>
#include <variant>

namespace zenlark::util {

// Our documents nest a few levels; 64 is ample for them and for the chat
// formats we relay. The parser itself keeps its own stack, but copying,
// dumping, comparing and destroying a value recurse once per level, so text
// that nests deeper is refused before it becomes a value.
constexpr size_t max_json_depth = 64;

enum class JsonFault { Invalid, TooDeep };

// Whether arrays and objects in `text` nest deeper than `limit` (brackets in
// strings do not count). Linear, and stops at the first level too deep.
bool nests_deeper_than(std::string_view text, size_t limit);

// Parses JSON text no deeper than max_json_depth.
template <class Json = nlohmann::json>
std::variant<Json, JsonFault> parse_json(std::string_view text) {
    if (nests_deeper_than(text, max_json_depth))
        return JsonFault::TooDeep;
    auto value = Json::parse(text, nullptr, false);
    if (value.is_discarded())
        return JsonFault::Invalid;
    return value;
}

} // namespace zenlark::util

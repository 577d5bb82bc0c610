/*
 * Provides typed getters over a request's JSON arguments, each returning a Result instead of
 * throwing. Every getter goes through find, which treats a non-object, a missing member and a JSON
 * null alike as absent. The required getters build on their optional forms and add a "missing"
 * error. Nested objects become new Args carrying a dotted path prefix, so errors read, for
 * example, "options.env must map names to texts".
 */
#include "bridge/args.hpp"

#include <limits>

namespace zenlark {

using nlohmann::json;

// m_path is empty at the top level and ends with '.' when nested, so "env" under "options." gives
// "options.env".
std::string Args::place(std::string_view name) const {
    return m_path + std::string(name);
}

const json* Args::find(std::string_view name) const {
    if (!m_value.is_object())
        return nullptr;
    auto const member = m_value.find(name);
    return member == m_value.end() || member->is_null() ? nullptr : &*member;
}

const json& Args::value(std::string_view name) const {
    // A function-local static, so the returned reference stays valid after the call.
    static const json absent;
    auto const* member = find(name);
    return member ? *member : absent;
}

Result<std::optional<std::string>> Args::optional_text(std::string_view name) const {
    auto const* member = find(name);
    if (!member)
        return std::optional<std::string>();
    if (!member->is_string())
        return Error{place(name) + " must be a text"};
    return std::optional(member->get<std::string>());
}

Result<std::string> Args::text(std::string_view name) const {
    auto found = optional_text(name);
    if (!found)
        return Error{found.error()};
    // found wraps an optional: the first check catches a type error, this one catches absence.
    if (!found.value())
        return Error{"missing " + place(name)};
    return std::move(*found.value());
}

Result<std::string> Args::text_or(std::string_view name, std::string fallback) const {
    auto found = optional_text(name);
    if (!found)
        return Error{found.error()};
    // The fallback replaces only an absent or null member; a member of the wrong type is still an
    // error.
    return found.value().value_or(std::move(fallback));
}

Result<std::optional<std::int64_t>> Args::optional_int(std::string_view name) const {
    auto const* member = find(name);
    if (!member)
        return std::optional<std::int64_t>();
    // A value above the int64 maximum parses as unsigned and still counts as an integer, so it
    // must be caught before the integer check. For example, 9223372036854775808 reports "out of
    // range" instead of reaching get<std::int64_t>.
    if (member->is_number_unsigned() &&
        member->get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return Error{place(name) + " is out of range"};
    // Floating values, even 3.0, are rejected as not whole.
    if (!member->is_number_integer())
        return Error{place(name) + " must be a whole number"};
    return std::optional(member->get<std::int64_t>());
}

Result<std::int64_t> Args::integer(std::string_view name) const {
    auto found = optional_int(name);
    if (!found)
        return Error{found.error()};
    if (!found.value())
        return Error{"missing " + place(name)};
    return *found.value();
}

Result<double> Args::number_or(std::string_view name, double fallback) const {
    auto const* member = find(name);
    if (!member)
        return fallback;
    if (!member->is_number())
        return Error{place(name) + " must be a number"};
    // Integers are accepted here too and converted to double.
    return member->get<double>();
}

Result<double> Args::number(std::string_view name) const {
    if (!find(name))
        return Error{"missing " + place(name)};
    // Presence was just checked, so the 0 fallback is never returned.
    return number_or(name, 0);
}

Result<std::optional<Args>> Args::optional_object(std::string_view name) const {
    auto const* member = find(name);
    if (!member)
        return std::optional<Args>();
    if (!member->is_object())
        return Error{place(name) + " must be an object"};
    // The nested Args holds its own copy of the member, and its path is extended by the member
    // name and a dot.
    return std::optional(Args(*member, place(name) + "."));
}

Result<Args> Args::object(std::string_view name) const {
    auto found = optional_object(name);
    if (!found)
        return Error{found.error()};
    if (!found.value())
        return Error{"missing " + place(name)};
    return std::move(*found.value());
}

Result<std::vector<std::string>> Args::text_list(std::string_view name) const {
    std::vector<std::string> list;
    auto const* member = find(name);
    if (!member)
        return list;
    if (!member->is_array())
        return Error{place(name) + " must be a list of texts"};
    // One non-text item fails the whole list, and no partial list is returned.
    for (auto const& item : *member) {
        if (!item.is_string())
            return Error{place(name) + " must be a list of texts"};
        list.push_back(item.get<std::string>());
    }
    return list;
}

Result<std::map<std::string, std::string>> Args::text_map(std::string_view name) const {
    std::map<std::string, std::string> map;
    auto const* member = find(name);
    if (!member)
        return map;
    if (!member->is_object())
        return Error{place(name) + " must map names to texts"};
    for (auto const& [key, item] : member->items()) {
        // One non-text value fails the whole map.
        if (!item.is_string())
            return Error{place(name) + " must map names to texts"};
        map.emplace(key, item.get<std::string>());
    }
    return map;
}

Result<std::string> Args::bytes(std::string_view name) const {
    auto const* member = find(name);
    if (!member)
        return Error{"missing " + place(name)};
    // A text is taken byte for byte, with no decoding.
    if (member->is_string())
        return member->get<std::string>();
    std::string bytes;
    if (member->is_array()) {
        for (auto const& byte : *member) {
            // Each entry must be an integer from 0 to 255. The range is checked before
            // get<std::uint8_t>, so the narrowing cannot lose bits.
            if (!byte.is_number_integer() || byte.get<std::int64_t>() < 0 ||
                byte.get<std::int64_t>() > 255)
                return Error{place(name) + " must be a text or a list of bytes"};
            bytes.push_back(static_cast<char>(byte.get<std::uint8_t>()));
        }
        return bytes;
    }
    return Error{place(name) + " must be a text or a list of bytes"};
}

} // namespace zenlark

/*
 * Checks command arguments against a small JSON-Schema subset. check_arg_schema walks a schema and
 * throws on any keyword or type name outside the subset. validate_args then walks a value and its
 * schema together and returns the first mismatch as an Error naming its place. validate reads type
 * names and required names with get_ref and get, which throw on non-strings, so it relies on the
 * schema having passed check_arg_schema. type_names both lists the accepted types and supplies the
 * wording of the errors.
 */
#include "bridge/arg_schema.hpp"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace zenlark {

using nlohmann::json;

namespace {

// Each type the subset knows, with the phrase an error uses for it.
constexpr std::pair<std::string_view, std::string_view> type_names[] = {
    {"object", "an object"},   {"array", "an array"},  {"string", "a string"},
    {"integer", "an integer"}, {"number", "a number"}, {"boolean", "true or false"},
    {"null", "null"},
};

// Any name other than the six tested before is treated as "null", and check_type keeps other names
// out. "number" also accepts integers, while "integer" rejects 2.0, which nlohmann stores as a
// floating value.
bool has_type(const json& value, std::string_view type) {
    if (type == "object")
        return value.is_object();
    if (type == "array")
        return value.is_array();
    if (type == "string")
        return value.is_string();
    if (type == "integer")
        return value.is_number_integer();
    if (type == "number")
        return value.is_number();
    if (type == "boolean")
        return value.is_boolean();
    return value.is_null();
}

// Returns "?" for a non-string or unknown name, and check_type relies on that "?" to detect
// unknown types.
std::string_view phrase(const json& type) {
    for (auto const& [name, text] : type_names) {
        if (type.is_string() && type.get_ref<const std::string&>() == name)
            return text;
    }
    return "?";
}

// A list such as ["string", "null"] reads "a string or null".
std::string type_list(const json& types) {
    if (types.is_string())
        return std::string(phrase(types));
    std::string text;
    for (auto const& type : types) {
        if (!text.empty())
            text += " or ";
        text += phrase(type);
    }
    return text;
}

// The top-level value has an empty path, so its messages say, for example, "the arguments must be
// an object".
std::string place(const std::string& path) {
    return path.empty() ? "the arguments" : path;
}

std::string member_path(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "." + name;
}

// Checks in a fixed order: type, enum, then object members or array items. It stops at the first
// failure and recurses with the path extended by the member name or index.
Result<> validate(const json& schema, const json& value, const std::string& path) {
    if (auto const type = schema.find("type"); type != schema.end()) {
        bool matched = false;
        if (type->is_string())
            matched = has_type(value, type->get_ref<const std::string&>());
        else
            matched = std::any_of(type->begin(), type->end(), [&value](const json& name) {
                return has_type(value, name.get_ref<const std::string&>());
            });
        if (!matched)
            return Error{place(path) + " must be " + type_list(*type)};
    }
    if (auto const choices = schema.find("enum"); choices != schema.end()) {
        // Membership uses JSON equality, so 1 and "1" differ. The message lists the choices as
        // compact JSON.
        if (std::find(choices->begin(), choices->end(), value) == choices->end())
            return Error{place(path) + " must be one of " + choices->dump()};
    }
    if (value.is_object()) {
        // required is checked only when the value is an object, so without a "type" keyword a
        // non-object passes it.
        if (auto const required = schema.find("required"); required != schema.end()) {
            for (auto const& name : *required) {
                if (!value.contains(name.get_ref<const std::string&>()))
                    return Error{"missing " + member_path(path, name.get<std::string>())};
            }
        }
        auto const properties = schema.find("properties");
        auto const additional = schema.find("additionalProperties");
        // A present member gets its properties schema if one is listed, else an object given as
        // additionalProperties. When additionalProperties is false, an unlisted member is an
        // error. When it is absent or true, the member is not checked at all.
        for (auto const& [name, member] : value.items()) {
            const json* member_schema = nullptr;
            if (properties != schema.end() && properties->contains(name))
                member_schema = &(*properties)[name];
            else if (additional != schema.end() && additional->is_object())
                member_schema = &*additional;
            else if (additional != schema.end() && *additional == false)
                return Error{member_path(path, name) + " is not an accepted argument"};
            if (!member_schema)
                continue;
            if (auto checked = validate(*member_schema, member, member_path(path, name)); !checked)
                return checked;
        }
    }
    if (value.is_array()) {
        if (auto const items = schema.find("items"); items != schema.end()) {
            for (std::size_t i = 0; i < value.size(); ++i) {
                // Item paths append an index to the place, such as "files[2]", or "the
                // arguments[0]" at the top level.
                auto checked =
                    validate(*items, value[i], place(path) + "[" + std::to_string(i) + "]");
                if (!checked)
                    return checked;
            }
        }
    }
    return success();
}

[[noreturn]] void malformed(const std::string& why) {
    throw std::runtime_error("malformed argument schema: " + why);
}

void check_type(const json& type) {
    // A string must be a known name, and an array must be non-empty with every entry a known name.
    auto const known = [](const json& name) { return name.is_string() && phrase(name) != "?"; };
    if (type.is_string()
            ? known(type)
            : type.is_array() && !type.empty() && std::all_of(type.begin(), type.end(), known))
        return;
    malformed("unknown type " + type.dump());
}

} // namespace

// Recurses into properties, items and a non-boolean additionalProperties, so nested schemas are
// checked too. "required" must list strings, and "enum" must be a non-empty array.
void check_arg_schema(const json& schema) {
    if (!schema.is_object())
        malformed(schema.dump() + " is not an object");
    for (auto const& [keyword, value] : schema.items()) {
        if (keyword == "type") {
            check_type(value);
        } else if (keyword == "properties") {
            if (!value.is_object())
                malformed("properties must be an object");
            for (auto const& [name, member] : value.items())
                check_arg_schema(member);
        } else if (keyword == "required") {
            if (!value.is_array() || !std::all_of(value.begin(), value.end(), [](const json& name) {
                    return name.is_string();
                }))
                malformed("required must list names");
        } else if (keyword == "items") {
            check_arg_schema(value);
        } else if (keyword == "additionalProperties") {
            if (!value.is_boolean())
                check_arg_schema(value);
        } else if (keyword == "enum") {
            if (!value.is_array() || value.empty())
                malformed("enum must list values");
        } else {
            // Any other keyword, even a standard JSON-Schema one, is rejected, because validate
            // would silently ignore it.
            malformed("unsupported keyword " + keyword);
        }
    }
}

// Starting with an empty path makes top-level errors speak of "the arguments".
Result<> validate_args(const json& schema, const json& value) {
    return validate(schema, value, "");
}

} // namespace zenlark

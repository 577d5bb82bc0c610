/*
 * Implements ShapeReader's lenient reads. Each read hands back a static empty object, empty list,
 * empty string or zero when a member is absent or of the wrong type, so callers always get a
 * usable value and never an exception. A mistyped value records a fault through fail. Only the
 * first fault is kept, and callers check fault() once at the end.
 */
#include "chat/shape.hpp"

namespace zenlark::chat {

namespace {
// These live for the whole program, so object() and list() can return them by reference.
const nlohmann::json empty_object = nlohmann::json::object();
const nlohmann::json empty_list = nlohmann::json::array();
} // namespace

std::string element(std::string_view list, size_t index) {
    return std::string(list) + "[" + std::to_string(index) + "]";
}

std::string unreadable_reply(const std::string& model) {
    return "The provider for model \"" + model + "\" sent a reply we could not read";
}

// Later faults are dropped, so the message names the earliest mismatch. For example, where
// "choices[0]", key "message" and expected "an object" give "choices[0].message must be an
// object".
void ShapeReader::fail(std::string_view where, const char* key, const char* expected) {
    if (m_fault)
        return;
    m_fault = std::string(where) + (key ? std::string(".") + key : std::string{}) + " must be " +
              expected;
}

bool ShapeReader::is_object(const json& value, std::string_view where) {
    if (value.is_object())
        return true;
    fail(where, nullptr, "an object");
    return false;
}

// A holder that is not an object records a fault against `where`. An absent member and a null
// member both give nullptr, so both read as empty without a fault.
const nlohmann::json* ShapeReader::member(const json& holder, const char* key,
                                          std::string_view where) {
    if (!is_object(holder, where))
        return nullptr;
    auto it = holder.find(key);
    return it == holder.end() || it->is_null() ? nullptr : &*it;
}

const nlohmann::json& ShapeReader::object(const json& holder, const char* key,
                                          std::string_view where) {
    const auto* value = member(holder, key, where);
    if (!value)
        return empty_object;
    if (value->is_object())
        return *value;
    fail(where, key, "an object");
    return empty_object;
}

const nlohmann::json& ShapeReader::list(const json& holder, const char* key,
                                        std::string_view where) {
    const auto* value = member(holder, key, where);
    if (!value)
        return empty_list;
    if (value->is_array())
        return *value;
    fail(where, key, "a list");
    return empty_list;
}

std::string ShapeReader::text(const json& holder, const char* key, std::string_view where) {
    const auto* value = member(holder, key, where);
    if (!value)
        return {};
    if (value->is_string())
        return value->get<std::string>();
    fail(where, key, "text");
    return {};
}

int64_t ShapeReader::count(const json& holder, const char* key, std::string_view where) {
    if (!is_object(holder, where))
        return 0;
    auto it = holder.find(key);
    if (it == holder.end())
        return 0;
    if (it->is_number_integer())
        return it->get<int64_t>();
    fail(where, key, "a whole number");
    return 0;
}

} // namespace zenlark::chat

#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zenlark::chat {

// Reads JSON whose shape we expect but do not control (a provider's reply, the
// parts of a client's messages) by type instead of by throwing. A member that
// is absent or null reads as empty; one of another type also reads as empty
// and records a fault naming it ("choices[0].message.tool_calls[1].function.
// arguments must be text"). Callers read on and check fault() once.
class ShapeReader {
  public:
    using json = nlohmann::json;

    // `where` names `holder` in a fault; `holder` must be an object.
    const json& object(const json& holder, const char* key, std::string_view where);
    const json& list(const json& holder, const char* key, std::string_view where);
    std::string text(const json& holder, const char* key, std::string_view where);
    // A token count: absent reads as 0; null or anything but a whole number is a fault.
    int64_t count(const json& holder, const char* key, std::string_view where);
    // Whether `value` is an object; a fault naming `where` when it is not.
    bool is_object(const json& value, std::string_view where);
    // Records a fault for a value the caller found of another type.
    void wrong_type(std::string_view where, const char* expected) {
        fail(where, nullptr, expected);
    }

    const std::optional<std::string>& fault() const { return m_fault; }

  private:
    const json* member(const json& holder, const char* key, std::string_view where);
    void fail(std::string_view where, const char* key, const char* expected);

    std::optional<std::string> m_fault;
};

// "messages[2]" and the like, for `where`.
std::string element(std::string_view list, size_t index);

// What a client or a run is told when a provider's reply is not JSON of the
// shape we read; the fault itself goes to the log only.
std::string unreadable_reply(const std::string& model);

} // namespace zenlark::chat

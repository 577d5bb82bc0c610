#pragma once

#include "store/records.hpp"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zenlark::api {

// Create bodies must carry their required members; an update body is the same
// schema with every member optional.
enum class BodyKind { Create, Update };

enum class Need {
    Required, // must be present on create
    Optional, // may be absent
    Nullable, // may be absent or null
};

// Checks a request body member by member against a schema and collects the
// column values to write. Members the schema does not name are ignored. The
// first failure is kept as a text that names the member; later checks do
// nothing once one has failed.
class BodyReader {
  public:
    BodyReader(const nlohmann::json& body, BodyKind kind) : m_body(body), m_kind(kind) {}

    BodyReader& text(const std::string& member, const std::string& column, size_t min, size_t max,
                     Need need);
    BodyReader& slug(const std::string& member, const std::string& column, Need need);
    BodyReader& one_of(const std::string& member, const std::string& column,
                       const std::vector<std::string>& values, Need need);
    // Stored as JSON text.
    BodyReader& text_array(const std::string& member, const std::string& column, Need need);
    BodyReader& cron(const std::string& member, const std::string& column, Need need);
    // A value checked by `check`, which returns a failure text (naming the
    // member path) or nothing; stored as JSON text.
    BodyReader&
    json_value(const std::string& member, const std::string& column, Need need,
               const std::function<std::optional<std::string>(const nlohmann::json&)>& check);

    bool ok() const { return !m_error; }
    const std::string& error() const { return *m_error; }
    const std::vector<store::ColumnValue>& values() const { return m_values; }
    // The checked value of a member, or null when absent.
    const nlohmann::json* member(const std::string& name) const;

  private:
    // Returns the member when it is present and should be checked further.
    const nlohmann::json* take(const std::string& member, Need need);
    void fail(std::string message) {
        if (!m_error)
            m_error = std::move(message);
    }

    const nlohmann::json& m_body;
    BodyKind m_kind;
    std::vector<store::ColumnValue> m_values;
    std::optional<std::string> m_error;
};

// Length in characters (UTF-8 code points), as the schemas count it.
size_t character_count(const std::string& text);
bool is_valid_cron(const std::string& text);

// Checks shared by several schemas; each returns a failure text or nothing.
std::optional<std::string> check_text_array(const std::string& path, const nlohmann::json& value);
std::optional<std::string> check_any_object(const std::string& path, const nlohmann::json& value);
std::optional<std::string> check_text_map(const std::string& path, const nlohmann::json& value);

} // namespace zenlark::api

#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace zenlark {

// Read access to a request's arguments object. Every getter returns an error
// that names the argument ("options.env must map names to texts") instead of
// throwing; "optional" getters treat an absent member and null alike.
class Args {
  public:
    Args(nlohmann::json value = nlohmann::json::object(), std::string path = {})
        : m_value(std::move(value)), m_path(std::move(path)) {}

    const nlohmann::json& raw() const { return m_value; }

    Result<std::string> text(std::string_view name) const;
    Result<std::optional<std::string>> optional_text(std::string_view name) const;
    Result<std::string> text_or(std::string_view name, std::string fallback) const;
    Result<std::int64_t> integer(std::string_view name) const;
    Result<std::optional<std::int64_t>> optional_int(std::string_view name) const;
    Result<double> number(std::string_view name) const;
    Result<double> number_or(std::string_view name, double fallback) const;
    Result<Args> object(std::string_view name) const;
    Result<std::optional<Args>> optional_object(std::string_view name) const;
    // Absent or null: an empty list or map.
    Result<std::vector<std::string>> text_list(std::string_view name) const;
    Result<std::map<std::string, std::string>> text_map(std::string_view name) const;
    // A text taken byte for byte, or a list of byte values 0-255.
    Result<std::string> bytes(std::string_view name) const;
    // Any JSON value; null when absent.
    const nlohmann::json& value(std::string_view name) const;

  private:
    std::string place(std::string_view name) const;
    const nlohmann::json* find(std::string_view name) const; // null for absent or JSON null

    nlohmann::json m_value;
    std::string m_path; // "options." for a nested object
};

} // namespace zenlark

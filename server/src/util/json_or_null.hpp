#pragma once

#include <nlohmann/json.hpp>
#include <optional>

namespace zenlark::util {

// A value that may be missing, as JSON: the value itself, or null.
template <class T> nlohmann::json or_null(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

} // namespace zenlark::util

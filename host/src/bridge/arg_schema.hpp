#pragma once

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace zenlark {

// The small JSON-Schema subset commands.json uses to describe a command's
// arguments: type (a name or a list of names), properties, required, items, enum
// and additionalProperties (false or a schema). Other keywords are a build fault.

// Throws std::runtime_error when `schema` uses anything outside the subset.
void check_arg_schema(const nlohmann::json& schema);

// Whether `value` matches `schema`; the error names the first offending place,
// e.g. "options.env.PATH must be a string".
Result<> validate_args(const nlohmann::json& schema, const nlohmann::json& value);

} // namespace zenlark

#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zenlark::runner {

// Replaces each "{{name}}" whose name is in `values` with its text, in one
// pass: inserted text is never read again, so an input that itself holds
// "{{input}}" stays as it is. Nothing is evaluated; an unknown "{{name}}"
// stays as written.
std::string fill_template(std::string_view text, const std::map<std::string, std::string>& values);

} // namespace zenlark::runner

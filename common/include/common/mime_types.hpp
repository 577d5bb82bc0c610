#pragma once

#include <string_view>

namespace zenlark {

// The Content-Type for a file, chosen by the extension of the path's last
// segment (case-insensitive); text types carry "; charset=utf-8". Unknown or
// missing extensions are application/octet-stream.
std::string_view mime_type_for(std::string_view path);

} // namespace zenlark

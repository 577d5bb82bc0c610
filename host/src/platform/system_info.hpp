#pragma once

#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace zenlark {

// Facts about this machine and the running program. Defined by the platform layer.

// The update host's name for the operating system, e.g. "linux".
std::string os_target();
// The processor architecture as update hosts name it: "x86_64", "aarch64".
std::string machine_arch();
// The file of the program that is running now (not the name it was started by).
Result<std::filesystem::path> running_executable();

} // namespace zenlark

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
// The per-user folder for the host's own data (the settings store), which may
// not exist yet: under XDG_DATA_HOME on Linux, under %LOCALAPPDATA% on Windows.
std::filesystem::path user_data_dir();

} // namespace zenlark

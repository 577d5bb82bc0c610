/*
 * Gives the Linux answers to the machine queries: a fixed OS name, uname's machine field, the
 * target of /proc/self/exe, and an XDG-style data folder.
 */
#include "platform/system_info.hpp"

#include <cstdlib>
#include <sys/utsname.h>

namespace zenlark {

std::string os_target() {
    return "linux";
}

std::string machine_arch() {
    utsname name{};
    if (uname(&name) != 0)
        return "unknown";
    std::string arch = name.machine;
    // A kernel reporting "arm64" is given the "aarch64" spelling, so both spellings name one
    // target.
    return arch == "arm64" ? "aarch64" : arch;
}

Result<std::filesystem::path> running_executable() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return Error{"cannot find the installed program: " + error.message()};
    return executable;
}

std::filesystem::path user_data_dir() {
    // An empty variable counts as unset. The order is XDG_DATA_HOME, then ~/.local/share, then the
    // temp folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "zenlark";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/zenlark";
    return std::filesystem::temp_directory_path() / "zenlark";
}

} // namespace zenlark

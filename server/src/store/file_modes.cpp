#include "store/file_modes.hpp"

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zenlark::store {

namespace fs = std::filesystem;

namespace {
constexpr auto private_dir = fs::perms::owner_all;
constexpr auto private_file = fs::perms::owner_read | fs::perms::owner_write;
constexpr auto shared = fs::perms::group_all | fs::perms::others_all;
} // namespace

void prepare_private_dir(const fs::path& dir) {
    if (!dir.parent_path().empty())
        fs::create_directories(dir.parent_path());
    // Made with its final mode, so it is never readable by others even briefly.
    if (::mkdir(dir.c_str(), 0700) == 0)
        return;
    if (errno != EEXIST)
        throw std::system_error(errno, std::generic_category(), "create " + dir.string());
    auto mode = fs::status(dir).permissions();
    if ((mode & shared) == fs::perms::none)
        return;
    fs::permissions(dir, private_dir & mode, fs::perm_options::replace);
    std::cerr << "made the data folder " << dir.string()
              << " private to its owner (it was readable by other users)" << std::endl;
}

void make_private_file(const fs::path& file) {
    int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "open " + file.string());
    ::close(fd);
    restrict_existing_file(file);
}

void restrict_existing_file(const fs::path& file) {
    std::error_code ignored;
    auto status = fs::status(file, ignored);
    auto mode = status.permissions();
    if (!fs::exists(status) || (mode & shared) == fs::perms::none)
        return;
    fs::permissions(file, private_file & mode, fs::perm_options::replace);
}

} // namespace zenlark::store

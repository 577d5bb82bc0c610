// The data folder and the files in it are private to their owner, whether the
// Gateway creates them or finds them left readable by an earlier release.
#include "config.hpp"
#include "store/store.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zenlark;
namespace fs = std::filesystem;

namespace {

fs::perms mode(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
}

constexpr auto owner_rw = fs::perms::owner_read | fs::perms::owner_write;

void expect_private(const fs::path& data, const std::string& when) {
    EXPECT_EQ(mode(data), fs::perms::owner_all) << when;
    for (const char* name : {"gateway.db", "gateway.db-wal", "gateway.db-shm", "settings.json"}) {
        ASSERT_TRUE(fs::exists(data / name)) << when << ": " << name;
        EXPECT_EQ(mode(data / name), owner_rw) << when << ": " << name;
    }
}

TEST(DataFolder, IsPrivateToItsOwner) {
    // The usual umask, under which files are made readable by everyone.
    auto saved = ::umask(022);
    fixture::TempDir dir;
    auto data = dir.path() / "data";
    {
        store::Store store(data);
        store_admin_password_hash(data, "hash");
        expect_private(data, "created");
    }
    fs::permissions(data, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(data / "gateway.db", owner_rw | fs::perms::group_read | fs::perms::others_read);
    {
        store::Store store(data);
        store_admin_password_hash(data, "other hash");
        expect_private(data, "found readable");
    }
    ::umask(saved);
}

} // namespace

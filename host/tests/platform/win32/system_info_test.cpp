/*
 * Checks that system_info reports windows on x86_64, gives an absolute path for the test
 * executable, and puts user data in a Zenlark folder under LOCALAPPDATA; the architecture check
 * passes only in a 64-bit x86 build.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/system_info.hpp"

using namespace zenlark;

TEST(Win32SystemInfo, NamesThisMachineAndItsFolders) {
    EXPECT_EQ(os_target(), "windows");
    EXPECT_EQ(machine_arch(), "x86_64");
    auto const executable = running_executable();
    ASSERT_TRUE(executable.ok()) << executable.error();
    EXPECT_EQ(executable.value().filename(), "zenlark_host_tests.exe");
    EXPECT_TRUE(executable.value().is_absolute());

    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(user_data_dir(), std::filesystem::path(local) / L"Zenlark");
}

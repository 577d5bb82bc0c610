/*
 * Checks that acknowledged SettingsStore writes survive a SIGKILL. A forked writer sets key-0,
 * key-1 and so on forever, and after each successful set it writes that index to a pipe. The
 * parent reads acknowledgements up to index 50, kills the writer, drains whatever is still in the
 * pipe, then reopens the file and expects every acknowledged key to be present.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "plugins/store/settings_store.hpp"
#include "scratch_dir.hpp"

using namespace zenlark;

TEST(SettingsStore, AcknowledgedWritesSurviveAKilledProcess) {
    ScratchDir dir("zenlark-store-");
    auto const file = dir.path / "settings.db";
    int acknowledged[2];
    ASSERT_EQ(pipe(acknowledged), 0);
    pid_t const writer = fork();
    if (writer == 0) {
        close(acknowledged[0]);
        auto store = SettingsStore::open(file);
        for (int i = 0;; ++i) {
            if (!store.value()->set("key-" + std::to_string(i), std::to_string(i)))
                _exit(1);
            (void)!write(acknowledged[1], &i, sizeof i);
        }
    }
    close(acknowledged[1]);
    int last = -1, value = 0;
    // Stops reading once index 50 is acknowledged, or earlier if the pipe fails.
    while (last < 50 && read(acknowledged[0], &value, sizeof value) == sizeof value)
        last = value;
    kill(writer, SIGKILL);
    // Indices written before the kill may still sit in the pipe; draining them raises last, so
    // keys acknowledged at the moment of the kill are checked too. Reading ends at end of file,
    // because the killed writer held the only write end.
    while (read(acknowledged[0], &value, sizeof value) == sizeof value)
        last = value;
    close(acknowledged[0]);
    waitpid(writer, nullptr, 0);

    auto const values = SettingsStore::open(file).value()->load();
    ASSERT_TRUE(values.ok());
    for (int i = 0; i <= last; ++i)
        EXPECT_EQ(values.value().count("key-" + std::to_string(i)), 1u) << i;
}

/*
 * Exercises PosixChildProcess end to end by starting real shell commands and checking what arrives
 * through the ChildEvents callbacks: stdout pieces, stderr text, error messages and the final exit
 * code or signal. Recorder gathers those callbacks under one mutex and wakes waiting test code
 * through a condition variable, so a test can block until some output or the end event appears.
 * Counter only sums byte counts, for the flood test. The tests cover UTF-8 split across reads,
 * environment inheritance, stdin writes, stderr separation, terminate ending a whole process
 * group, output pacing, spawn failure, and a guarded group dying when its owning process is
 * SIGKILLed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/posix/posix_child_process.hpp"

using namespace zenlark;
using namespace std::chrono_literals;

namespace {

// Collects a child's events the way the shell plug-in forwards them.
struct Recorder {
    // Guards every field below, because both the event callbacks and the waiting test code touch
    // them.
    std::mutex mutex;
    // Notified only by stdout pieces and the end event, so only those two wake a waiter; stderr
    // and error messages wake no one.
    std::condition_variable changed;
    std::vector<std::string> stdout_pieces;
    std::string err;
    std::vector<std::string> errors;
    bool ended = false;
    std::optional<int> code, signal;

    // The lambdas are positional: the member order of ChildEvents decides which one handles
    // stdout, stderr, error messages and the end of the child.
    ChildEvents events() {
        return {
            [this](std::string text) {
                std::lock_guard lock(mutex);
                stdout_pieces.push_back(std::move(text));
                changed.notify_all();
            },
            [this](const std::string& text) {
                std::lock_guard lock(mutex);
                // Stderr is joined at once, because no test looks at its boundaries.
                err += text;
            },
            [this](std::string message) {
                std::lock_guard lock(mutex);
                errors.push_back(std::move(message));
            },
            [this](std::optional<int> exit_code, std::optional<int> exit_signal) {
                std::lock_guard lock(mutex);
                ended = true;
                code = exit_code;
                signal = exit_signal;
                changed.notify_all();
            },
        };
    }
    // Joins the pieces under the lock, so the caller gets one consistent snapshot.
    std::string out() {
        std::lock_guard lock(mutex);
        std::string all;
        for (auto const& piece : stdout_pieces)
            all += piece;
        return all;
    }
    // Returns false if the limit passes without the end event; the predicate form also covers an
    // end that arrived before the wait began, and spurious wakeups.
    bool wait_until_ended(std::chrono::milliseconds limit = 10s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [this] { return ended; });
    }
    // Rebuilds the joined text on every wakeup, so text split across pieces still matches: "rea"
    // followed by "dy" finds "ready" once the second piece arrives.
    bool wait_for_output(const std::string& text, std::chrono::milliseconds limit = 10s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] {
            std::string all;
            for (auto const& piece : stdout_pieces)
                all += piece;
            return all.find(text) != std::string::npos;
        });
    }
};

// kill with signal 0 on the negated id probes the whole process group, and ESRCH means no member
// is left. Polls every 20 ms and returns false if any member is still alive when the limit runs
// out.
bool group_gone(pid_t group, std::chrono::milliseconds limit = 5s) {
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (kill(-group, 0) != 0 && errno == ESRCH)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Builds a request from program, arguments and extra environment, leaves the fourth field at its
// default and uses Unbounded pacing unless a test sets request.pacing afterwards.
SpawnRequest command(std::string program, std::vector<std::string> args,
                     std::map<std::string, std::string> env = {}) {
    return SpawnRequest{
        std::move(program), std::move(args), std::move(env), {}, OutputPacing::Unbounded};
}

// On spawn failure this records a non-fatal failure with the error text and returns null, so
// callers ASSERT_TRUE the pointer before using it; the guard is passed through to spawn.
std::unique_ptr<PosixChildProcess> start(Recorder& recorder, const SpawnRequest& request,
                                         ProcessGuard* guard = nullptr) {
    auto child = PosixChildProcess::spawn(request, recorder.events(), guard);
    EXPECT_TRUE(child.ok()) << (child.ok() ? "" : child.error());
    return child.ok() ? std::move(child).value() : nullptr;
}

} // namespace

// The child writes a partial UTF-8 sequence, pauses so the two bytes land in separate reads, then
// exits with 3. The check that no piece ends in the lead byte asserts that an incomplete character
// is held back until its continuation byte arrives.
TEST(ChildProcess, SplitMultiByteCharacterArrivesWholeThenExitCode) {
    Recorder recorder;
    // "é" is C3 A9: the two bytes are written separately with a pause between.
    auto child = start(
        recorder, command("sh", {"-c", "printf 'caf\\303'; sleep 0.3; printf '\\251'; exit 3"}));
    ASSERT_TRUE(child);
    ASSERT_TRUE(recorder.wait_until_ended());
    EXPECT_EQ(recorder.out(), "café");
    for (auto const& piece : recorder.stdout_pieces)
        EXPECT_NE(piece.back(), '\xC3') << "a piece ended inside a character";
    EXPECT_EQ(recorder.code, 3);
    EXPECT_EQ(recorder.signal, std::nullopt);
}

// Setting a variable in the test process just before spawning checks that the child inherits the
// parent environment; the extra value, with a space and an '=', must reach the child verbatim.
TEST(ChildProcess, InheritsEnvironmentPlusExtras) {
    setenv("ZENLARK_TEST_INHERITED", "from-host", 1);
    Recorder recorder;
    auto child = start(
        recorder, command("sh", {"-c", "printf '%s|%s' \"$ZENLARK_TEST_INHERITED\" \"$EXTRA\""},
                          {{"EXTRA", "a b=c"}}));
    ASSERT_TRUE(recorder.wait_until_ended());
    EXPECT_EQ(recorder.out(), "from-host|a b=c");
}

// head -n 2 exits after two lines, so the end event comes only once both writes have been
// delivered; the write after the end must then fail.
TEST(ChildProcess, StdinIsWrittenUnchangedAndRefusedAfterExit) {
    Recorder recorder;
    auto child = start(recorder, command("sh", {"-c", "head -n 2"}));
    ASSERT_TRUE(child);
    ASSERT_TRUE(child->write("line one\n").ok());
    ASSERT_TRUE(child->write("zwei ✓\n").ok());
    ASSERT_TRUE(recorder.wait_until_ended());
    EXPECT_EQ(recorder.out(), "line one\nzwei ✓\n");
    EXPECT_EQ(recorder.code, 0);
    EXPECT_FALSE(child->write("late\n").ok());
}

// Both streams are written right before exit and the test waits only for the end event, so all
// output must be delivered before the end is reported.
TEST(ChildProcess, StderrIsSeparateAndReportsOutputWrittenJustBeforeExit) {
    Recorder recorder;
    auto child = start(recorder, command("sh", {"-c", "echo out; echo err >&2; exit 0"}));
    ASSERT_TRUE(recorder.wait_until_ended());
    EXPECT_EQ(recorder.out(), "out\n");
    EXPECT_EQ(recorder.err, "err\n");
}

// The child's pid is used as a process group id, so spawn must make the child lead its own group.
// The result accepts either a code or a signal, because sh may exit on its own or be killed.
TEST(ChildProcess, TerminateEndsTheWholeProcessTree) {
    Recorder recorder;
    // The grandchild ignores SIGTERM, so only the group SIGKILL that follows can end it.
    auto child = start(
        recorder, command("sh", {"-c", "sh -c 'trap \"\" TERM; echo ready; sleep 60' & wait"}));
    ASSERT_TRUE(child);
    // Waiting for "ready" makes sure the trap is installed before terminate sends SIGTERM;
    // otherwise SIGTERM alone could end the grandchild and the group kill would go untested.
    ASSERT_TRUE(recorder.wait_for_output("ready"));
    auto const group = static_cast<pid_t>(child->pid());
    child->terminate(200);
    ASSERT_TRUE(recorder.wait_until_ended());
    EXPECT_TRUE(recorder.code || recorder.signal);
    EXPECT_TRUE(group_gone(group));
}

namespace {

// Counts a child's output without keeping it: the flood tests write gigabytes.
struct Counter {
    // Atomics instead of a mutex, because the callbacks only add and set while the test thread
    // reads during the flood.
    std::atomic<std::size_t> bytes{0};
    std::atomic<bool> ended{false};
    std::atomic<int> signal{0};

    ChildEvents events() {
        // The same lambda counts stdout and stderr alike.
        auto count = [this](const std::string& text) { bytes += text.size(); };
        return {count, count, [](const std::string&) {},
                [this](std::optional<int>, std::optional<int> exit_signal) {
                    // 0 means no signal, which never equals the SIGTERM the flood test expects.
                    signal = exit_signal.value_or(0);
                    ended = true;
                }};
    }
    // Polls every 10 ms because Counter has no condition variable to wait on.
    bool wait_until_ended(std::chrono::milliseconds limit) {
        auto const deadline = std::chrono::steady_clock::now() + limit;
        while (!ended && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        return ended;
    }
};

} // namespace

// Runs the same scenario under both pacing modes. Under UntilTaken, after 500 ms of yes the count
// must lie between output_in_flight_limit and that plus 65536, stay unchanged for 300 ms, and grow
// again after output_taken acknowledges the bytes received. In both modes terminate with
// default_grace_ms must end yes with SIGTERM.
TEST(ChildProcess, AnEndlessWriterIsPacedByWhatIsTakenAndTerminateStillEndsIt) {
    for (auto const pacing : {OutputPacing::Unbounded, OutputPacing::UntilTaken}) {
        Counter counter;
        auto request = command("sh", {"-c", "exec yes"});
        request.pacing = pacing;
        auto child = PosixChildProcess::spawn(request, counter.events(), nullptr);
        ASSERT_TRUE(child.ok()) << child.error();
        std::this_thread::sleep_for(500ms);
        if (pacing == OutputPacing::UntilTaken) {
            // One read past the limit at most, then nothing until some is taken.
            std::size_t const held = counter.bytes;
            EXPECT_GE(held, output_in_flight_limit);
            EXPECT_LE(held, output_in_flight_limit + 65536);
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(counter.bytes, held);
            // Acknowledging exactly the bytes received so far must let reading resume.
            child.value()->output_taken(held);
            std::this_thread::sleep_for(300ms);
            EXPECT_GT(counter.bytes, held);
        }
        child.value()->terminate(default_grace_ms);
        EXPECT_TRUE(counter.wait_until_ended(5s)) << "pacing " << static_cast<int>(pacing);
        EXPECT_EQ(counter.signal, SIGTERM);
    }
}

// Spawn must fail synchronously, with the system's "No such file" text in its error, rather than
// report the failure later through the callbacks.
TEST(ChildProcess, UnknownProgramFailsToSpawn) {
    Recorder recorder;
    auto child = PosixChildProcess::spawn(command("zenlark-no-such-program", {}), recorder.events(),
                                          nullptr);
    ASSERT_FALSE(child.ok());
    EXPECT_NE(child.error().find("No such file"), std::string::npos) << child.error();
}

// A forked host process creates a ProcessGuard, spawns a shell with a background sleep under it,
// sends the group id through a pipe and pauses. The parent then SIGKILLs the host, so none of its
// destructors run, and the group must still disappear within 5 s.
TEST(ProcessGuard, KillsEveryGroupWhenTheHostIsKilled) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t const host = fork();
    if (host == 0) {
        // A stand-in host: starts a child with a grandchild, reports the group, waits.
        close(report[0]);
        ProcessGuard guard;
        Recorder recorder;
        auto child = PosixChildProcess::spawn(command("sh", {"-c", "sleep 60 & sleep 60"}),
                                              recorder.events(), &guard);
        // _exit in the forked process skips the atexit handlers and test framework state it
        // inherited from the parent.
        if (!child)
            _exit(1);
        auto const group = static_cast<pid_t>(child.value()->pid());
        (void)!write(report[1], &group, sizeof group);
        pause();
        _exit(0);
    }
    close(report[1]);
    pid_t group = 0;
    // A short read fails here, before group is ever passed to kill.
    ASSERT_EQ(read(report[0], &group, sizeof group), static_cast<ssize_t>(sizeof group));
    close(report[0]);
    std::this_thread::sleep_for(200ms); // let sh start its background sleep
    // Confirms the group exists before the host is killed, so the later check that it is gone
    // means something.
    EXPECT_EQ(kill(-group, 0), 0);
    kill(host, SIGKILL);
    // Reaps the killed host so it does not stay a zombie.
    waitpid(host, nullptr, 0);
    EXPECT_TRUE(group_gone(group));
}

/*
 * Tests Win32ChildProcess against a helper executable beside the test binary, whose mode is chosen
 * by its first argument, and against cmd /C. Recorder collects stdout pieces, error messages and
 * the exit code under a mutex and wakes waiters on stdout and on exit; it registers no stderr
 * handler. The tests cover argument quoting both directly and through cmd, a UTF-8 character split
 * across writes, stdin, extra environment and working folder, terminate ending what the child
 * started, descendants dying when a host started outside the launcher is killed, and spawn
 * failure.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <windows.h>

#include "platform/system_info.hpp"
#include "platform/win32/unique_handle.hpp"
#include "platform/win32/utf16.hpp"
#include "platform/win32/win32_child_process.hpp"

using namespace zenlark;
using namespace std::chrono_literals;

namespace {

// Expects the helper in the same folder as the running test executable, and assumes
// running_executable succeeds.
std::string helper() {
    return (running_executable().value().parent_path() / "zenlark_win32_child_helper.exe").string();
}

// Like the POSIX recorder, but it has no stderr handler and ignores the exit signal.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> stdout_pieces;
    std::vector<std::string> errors;
    bool ended = false;
    std::optional<int> code;

    ChildEvents events() {
        return {
            [this](std::string text) {
                std::lock_guard lock(mutex);
                stdout_pieces.push_back(std::move(text));
                changed.notify_all();
            },
            {},
            [this](std::string message) {
                std::lock_guard lock(mutex);
                errors.push_back(std::move(message));
            },
            [this](std::optional<int> exit_code, std::optional<int>) {
                std::lock_guard lock(mutex);
                ended = true;
                code = exit_code;
                changed.notify_all();
            },
        };
    }
    std::string out() {
        std::lock_guard lock(mutex);
        std::string all;
        for (auto const& piece : stdout_pieces)
            all += piece;
        return all;
    }
    bool wait_until_ended(std::chrono::milliseconds limit = 20s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [this] { return ended; });
    }
    // True once any newline has arrived; used to wait for the helper's pid line, such as "1234\n".
    bool wait_for_line(std::chrono::milliseconds limit = 20s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [this] {
            std::string all;
            for (auto const& piece : stdout_pieces)
                all += piece;
            return all.find('\n') != std::string::npos;
        });
    }
};

// On failure this records a non-fatal failure with the error text and returns null, so callers
// assert the pointer first.
std::unique_ptr<Win32ChildProcess> start(Recorder& recorder, SpawnRequest request) {
    auto child = Win32ChildProcess::spawn(request, recorder.events());
    EXPECT_TRUE(child.ok()) << (child.ok() ? "" : child.error());
    return child.ok() ? std::move(child).value() : nullptr;
}

SpawnRequest helper_request(std::vector<std::string> args) {
    return {helper(), std::move(args), {}, {}, OutputPacing::Unbounded};
}

// A failed OpenProcess is taken to mean the process is gone; otherwise this waits up to limit for
// the process handle to become signalled.
bool process_gone(DWORD pid, std::chrono::milliseconds limit = 10s) {
    UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!process)
        return true;
    return WaitForSingleObject(process.get(), static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
}

} // namespace

// Each argument holds something that Windows command-line quoting or cmd parsing treats specially:
// quotes, backslashes before a quote or at the end, an empty string, a tab, non-ASCII text, cmd
// metacharacters and percent signs. The helper prints each argv entry on its own line, so the
// output must equal the list joined with newlines, both when run directly and through cmd /C.
TEST(Win32ChildProcess, ArgumentsArriveUnchangedDirectlyAndThroughCmd) {
    std::vector<std::string> const args = {
        "plain",
        "two words",
        "",
        "say \"hi\"",
        "back\\slash",
        "trailing\\",
        "spaced trailing\\",
        "\\\"quoted backslash\\\"",
        "tab\there",
        "ünïcödé ✓ 日本語",
        "a&b|c<d>e^f(g)",
        "100% of %PATH%",
        "@scope/server-filesystem",
    };
    for (bool const through_cmd : {false, true}) {
        std::vector<std::string> arguments{"echo-args"};
        arguments.insert(arguments.end(), args.begin(), args.end());
        SpawnRequest request = helper_request(arguments);
        if (through_cmd) {
            // Through cmd, /C and the helper path go before "echo-args", so cmd runs the helper
            // with the same argument list.
            arguments.insert(arguments.begin(), {"/C", helper()});
            request = {"cmd", arguments, {}, {}, OutputPacing::Unbounded};
        }
        Recorder recorder;
        auto child = start(recorder, request);
        ASSERT_TRUE(child);
        ASSERT_TRUE(recorder.wait_until_ended());
        std::string expected;
        for (auto const& argument : args)
            expected += argument + "\n";
        EXPECT_EQ(recorder.out(), expected) << (through_cmd ? "through cmd /C" : "directly");
        EXPECT_EQ(recorder.code, 0);
    }
}

// The helper writes the lead byte, sleeps 300 ms, writes the continuation byte and exits with 3.
TEST(Win32ChildProcess, SplitMultiByteCharacterArrivesWholeThenExitCode) {
    Recorder recorder;
    auto child = start(recorder, helper_request({"split"}));
    ASSERT_TRUE(child);
    ASSERT_TRUE(recorder.wait_until_ended());
    EXPECT_EQ(recorder.out(), "café");
    for (auto const& piece : recorder.stdout_pieces)
        EXPECT_NE(piece.back(), '\xC3') << "a piece ended inside a character";
    EXPECT_EQ(recorder.code, 3);
}

TEST(Win32ChildProcess, StdinIsWrittenUnchangedAndRefusedAfterExit) {
    Recorder recorder;
    // The helper stops after two lines and exits 0, so the end event comes only after both writes
    // have been read.
    auto child = start(recorder, helper_request({"echo-lines", "2"}));
    ASSERT_TRUE(child);
    ASSERT_TRUE(child->write("line one\n").ok());
    ASSERT_TRUE(child->write("zwei ✓\n").ok());
    ASSERT_TRUE(recorder.wait_until_ended());
    EXPECT_EQ(recorder.out(), "line one\nzwei ✓\n");
    EXPECT_EQ(recorder.code, 0);
    EXPECT_FALSE(child->write("late\n").ok());
}

TEST(Win32ChildProcess, GetsExtraEnvironmentAndItsFolder) {
    // The folder name contains a space and non-ASCII characters, so both the cwd and the reported
    // path must survive the UTF-8 and UTF-16 conversions.
    auto const folder = std::filesystem::temp_directory_path() / L"zenlark spawn ✓";
    std::filesystem::create_directories(folder);
    auto request = helper_request({"env-cwd", "ZENLARK_EXTRA"});
    request.env = {{"ZENLARK_EXTRA", "a b=c ü"}};
    request.cwd = to_utf8(folder.wstring());
    Recorder recorder;
    auto child = start(recorder, request);
    ASSERT_TRUE(recorder.wait_until_ended());
    auto const out = recorder.out();
    EXPECT_EQ(out.substr(0, out.find('|')), "a b=c ü");
    // equivalent compares filesystem identity, so a path spelled differently but naming the same
    // folder still matches.
    EXPECT_TRUE(std::filesystem::equivalent(to_utf16(out.substr(out.find('|') + 1)), folder))
        << out;
    child.reset();
    std::filesystem::remove_all(folder);
}

// cmd starts the helper in sleep mode, which prints its own pid and sleeps forever. After
// terminate ends cmd, that grandchild must also be gone within 10 s.
TEST(Win32ChildProcess, TerminateEndsTheChildAndWhatItStarted) {
    Recorder recorder;
    auto child =
        start(recorder, {"cmd", {"/C", helper(), "sleep"}, {}, {}, OutputPacing::Unbounded});
    ASSERT_TRUE(child);
    ASSERT_TRUE(recorder.wait_for_line());
    // At this point the output is just the pid line; stoul stops at the newline.
    auto const grandchild = static_cast<DWORD>(std::stoul(recorder.out()));
    child->terminate(200);
    ASSERT_TRUE(recorder.wait_until_ended());
    EXPECT_TRUE(process_gone(grandchild));
}

TEST(Win32ChildProcess, NothingOutlivesAHostThatIsKilled) {
    // The stand-in host is started without our launcher, so only its own job
    // can end what it started once it is killed.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inheritable, 0));
    UniqueHandle output(read_end);
    UniqueHandle child_output(write_end);
    // Only the write end stays inheritable, so the host does not keep its own copy of the read
    // end.
    SetHandleInformation(output.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = child_output.get();
    std::wstring line = L"\"" + to_utf16(helper()) + L"\" host";
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &started));
    UniqueHandle host(started.hProcess);
    UniqueHandle host_thread(started.hThread);
    // Closing our copy of the write end lets ReadFile report end of file once no process holds it,
    // instead of blocking forever.
    child_output.reset();

    std::string text;
    char c = 0;
    DWORD got = 0;
    // Reads one byte at a time up to the first newline, which is the grandchild's pid passed on
    // through the host.
    while (text.find('\n') == std::string::npos && ReadFile(output.get(), &c, 1, &got, nullptr) &&
           got)
        text.push_back(c);
    ASSERT_NE(text.find('\n'), std::string::npos) << "the stand-in host reported no grandchild";
    auto const grandchild = static_cast<DWORD>(std::stoul(text));
    // Confirms the grandchild is alive before the host is killed.
    EXPECT_FALSE(process_gone(grandchild, 200ms));

    // TerminateProcess runs no code in the host, so the grandchild can end only through what the
    // system does as the host's handles close.
    TerminateProcess(host.get(), 9);
    WaitForSingleObject(host.get(), 10000);
    EXPECT_TRUE(process_gone(grandchild));
}

TEST(Win32ChildProcess, UnknownProgramFailsToSpawn) {
    Recorder recorder;
    auto child = Win32ChildProcess::spawn(
        {"zenlark-no-such-program", {}, {}, {}, OutputPacing::Unbounded}, recorder.events());
    ASSERT_FALSE(child.ok());
    // The error must name the program that could not be started.
    EXPECT_NE(child.error().find("cannot start zenlark-no-such-program"), std::string::npos)
        << child.error();
}

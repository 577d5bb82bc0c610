#include "platform/startup.hpp"

#include <exception>
#include <process.h>
#include <windows.h>

#include "platform/system_info.hpp"
#include "platform/win32/command_line.hpp"
#include "platform/win32/unique_handle.hpp"
#include "platform/win32/utf16.hpp"

namespace zenlark {

// Windows has no SIGPIPE: a write to a closed pipe fails with ERROR_NO_DATA.
void ignore_broken_pipes() {}

namespace {

struct LargeStackJob {
    const std::function<void()>* work;
    std::string* failure;
};

unsigned __stdcall run_job(void* argument) {
    auto* job = static_cast<LargeStackJob*>(argument);
    try {
        (*job->work)();
    } catch (const std::exception& error) {
        *job->failure = error.what();
    } catch (...) {
        *job->failure = "unknown failure";
    }
    return 0;
}

} // namespace

bool run_on_large_stack(const std::function<void()>& work, std::string& failure) {
    LargeStackJob job{&work, &failure};
    // _beginthreadex rather than CreateThread so the C runtime sets up the thread.
    UniqueHandle thread(reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 8 * 1024 * 1024, run_job, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)));
    if (!thread)
        return false;
    WaitForSingleObject(thread.get(), INFINITE);
    return true;
}

// Windows cannot replace a running program: the fresh copy starts, then this one ends.
void restart_self(const std::vector<std::string>& arguments) {
    auto executable = running_executable();
    if (!executable)
        return;
    std::vector<std::wstring> args;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        args.push_back(to_utf16(arguments[i]));
    std::wstring line = command_line(executable.value().wstring(), args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(executable.value().c_str(), line.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &started))
        return;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    ExitProcess(0);
}

} // namespace zenlark

// The programs the Win32 child-process tests start, one per first argument.
#include <string>
#include <windows.h>

#include "platform/process.hpp"
#include "platform/system_info.hpp"
#include "platform/win32/utf16.hpp"

using namespace zenlark;

namespace {

void put(const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

// Each argument on a line, as the C runtime split the command line.
int echo_args(int argc, wchar_t** argv) {
    for (int i = 2; i < argc; ++i)
        put(to_utf8(argv[i]) + "\n");
    return 0;
}

// "é" (C3 A9) written in two pieces with a pause between.
int split_character() {
    put("caf\xC3");
    Sleep(300);
    put("\xA9");
    return 3;
}

// Copies standard input to standard output until `lines` lines have passed.
int echo_lines(int lines) {
    char c = 0;
    DWORD got = 0;
    std::string line;
    while (lines > 0 && ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got) {
        line.push_back(c);
        if (c == '\n') {
            put(line);
            line.clear();
            --lines;
        }
    }
    return 0;
}

int environment_and_folder(const wchar_t* name) {
    wchar_t value[512] = L"";
    GetEnvironmentVariableW(name, value, 512);
    wchar_t folder[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, folder);
    put(to_utf8(value) + "|" + to_utf8(folder));
    return 0;
}

int sleep_forever() {
    put(std::to_string(GetCurrentProcessId()) + "\n");
    Sleep(INFINITE);
    return 0;
}

// A stand-in host: starts "cmd /C <this program> sleep" through the real
// launcher, passes its output on, and waits to be killed.
int stand_in_host() {
    auto const self = running_executable();
    if (!self)
        return 2;
    auto launcher = make_process_launcher();
    ChildEvents events{[](const std::string& text) { put(text); }, {}, {}, {}};
    auto child = launcher->spawn(
        {"cmd", {"/C", to_utf8(self.value().wstring()), "sleep"}, {}, {}, {}}, events);
    if (!child)
        return 2;
    Sleep(INFINITE);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring const mode = argc > 1 ? argv[1] : L"";
    if (mode == L"echo-args")
        return echo_args(argc, argv);
    if (mode == L"split")
        return split_character();
    if (mode == L"echo-lines" && argc > 2)
        return echo_lines(_wtoi(argv[2]));
    if (mode == L"env-cwd" && argc > 2)
        return environment_and_folder(argv[2]);
    if (mode == L"sleep")
        return sleep_forever();
    if (mode == L"host")
        return stand_in_host();
    return 64;
}

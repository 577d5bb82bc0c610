/*
 * Gives the Windows answers to the machine queries: the OS name, the processor architecture, the
 * path of the running module and the per-user LocalAppData folder.
 */
#include "platform/system_info.hpp"

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/win32/utf16.hpp"

namespace zenlark {

std::string os_target() {
    return "windows";
}

std::string machine_arch() {
    SYSTEM_INFO info{};
    // The native variant reports the machine's own processor even when a 32-bit build runs under
    // emulation.
    GetNativeSystemInfo(&info);
    switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
        return "x86_64";
    case PROCESSOR_ARCHITECTURE_ARM64:
        return "aarch64";
    case PROCESSOR_ARCHITECTURE_INTEL:
        return "i686";
    default:
        return "unknown";
    }
}

Result<std::filesystem::path> running_executable() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD const length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return Error{"cannot find the installed program: " + win32_error_text(GetLastError())};
        // A length below the buffer size means the whole name fit. A truncated name returns the
        // full buffer size, so a 300-character path in a 260-character buffer gives 260 and the
        // buffer doubles to 520.
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path);
        }
        path.resize(path.size() * 2); // the name was cut off
    }
}

std::filesystem::path user_data_dir() {
    PWSTR folder = nullptr;
    std::filesystem::path result;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK)
        result = std::filesystem::path(folder) / L"Zenlark";
    else
        result = std::filesystem::temp_directory_path() / L"Zenlark";
    // The folder string is freed on both branches, whether or not the lookup succeeded.
    CoTaskMemFree(folder);
    return result;
}

} // namespace zenlark

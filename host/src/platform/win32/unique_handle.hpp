#pragma once

#include <memory>
#include <windows.h>

namespace zenlark {

struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};

// Owns a kernel handle (process, thread, pipe end, job, event).
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

} // namespace zenlark

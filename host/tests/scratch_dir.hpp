#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace zenlark {

// A new, empty folder under the system's temporary folder, removed with its
// contents at the end of the scope. Portable stand-in for mkdtemp.
struct ScratchDir {
    std::filesystem::path path;

    explicit ScratchDir(const std::string& prefix) {
        std::random_device random;
        auto const base = std::filesystem::temp_directory_path();
        do
            path = base / (prefix + std::to_string(random()));
        while (!std::filesystem::create_directory(path));
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

} // namespace zenlark

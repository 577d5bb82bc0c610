#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace zenlark {

// One file of the interface document as the build embedded it (Brotli-compressed).
struct EmbeddedFile {
    std::string_view path; // "/index.html", "/assets/index-abc123.js"
    const unsigned char* data;
    std::size_t size;
    std::size_t original_size;
};

struct AssetResponse {
    int status;
    std::string mime_type;
    std::string body;
};

// Serves request paths from the embedded files. Thread-safe (read-only).
class AssetTable {
  public:
    explicit AssetTable(std::span<const EmbeddedFile> files) : m_files(files) {}

    // `path` is the path part of a request URL; a query or fragment is ignored.
    AssetResponse serve(std::string_view path) const;
    std::size_t compressed_size() const;

  private:
    std::span<const EmbeddedFile> m_files;
};

} // namespace zenlark

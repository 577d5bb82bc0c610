#include "assets/asset_table.hpp"

#include <array>
#include <brotli/decode.h>
#include <utility>

namespace zenlark {

std::string_view mime_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> types{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".jpg", "image/jpeg"},
        {".webp", "image/webp"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".wasm", "application/wasm"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    for (auto const& [extension, type] : types) {
        if (path.ends_with(extension))
            return type;
    }
    return "application/octet-stream";
}

static int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int const high = hex_value(text[i + 1]);
            int const low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

static AssetResponse not_found() {
    return {404, "text/plain; charset=utf-8", "Not Found"};
}

AssetResponse AssetTable::serve(std::string_view path) const {
    path = path.substr(0, path.find_first_of("?#"));
    std::string decoded = percent_decode(path);
    if (decoded.empty() || decoded == "/")
        decoded = "/index.html";
    // Lookups are exact, so "../" can never reach outside the table; it simply misses.
    for (auto const& file : m_files) {
        if (file.path != decoded)
            continue;
        std::string body(file.original_size, '\0');
        std::size_t decoded_size = body.size();
        auto const status = BrotliDecoderDecompress(file.size, file.data, &decoded_size,
                                                    reinterpret_cast<std::uint8_t*>(body.data()));
        if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != file.original_size)
            return {500, "text/plain; charset=utf-8", "embedded file is corrupt"};
        return {200, std::string(mime_type_for(decoded)), std::move(body)};
    }
    return not_found();
}

std::size_t AssetTable::compressed_size() const {
    std::size_t total = 0;
    for (auto const& file : m_files)
        total += file.size;
    return total;
}

} // namespace zenlark

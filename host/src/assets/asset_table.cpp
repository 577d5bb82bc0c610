/*
 * Answers request paths from the Brotli-compressed files embedded at build time. serve strips the
 * query and fragment, percent-decodes with '+' kept literal, and maps the empty path and "/" to
 * "/index.html". It then finds the exact entry, decompresses it into a buffer of its recorded size
 * and labels it by extension. A missing entry is a 404, and a file that fails to decompress or
 * comes out at a different size is a 500.
 */
#include "assets/asset_table.hpp"

#include <brotli/decode.h>
#include <utility>

#include "common/mime_types.hpp"
#include "common/percent_decoding.hpp"

namespace zenlark {

static AssetResponse not_found() {
    return {404, "text/plain; charset=utf-8", "Not Found"};
}

AssetResponse AssetTable::serve(std::string_view path) const {
    path = path.substr(0, path.find_first_of("?#"));
    // Decoding before the lookup lets "/two%20words.css" match the stored "/two words.css".
    std::string decoded = percent_decode(path);
    if (decoded.empty() || decoded == "/")
        decoded = "/index.html";
    // Lookups are exact, so "../" can never reach outside the table; it simply misses.
    for (auto const& file : m_files) {
        if (file.path != decoded)
            continue;
        // The recorded original size fixes the output buffer. BrotliDecoderDecompress updates
        // decoded_size to the number of bytes it actually wrote.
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

// Sums the stored, compressed sizes, not the decompressed ones.
std::size_t AssetTable::compressed_size() const {
    std::size_t total = 0;
    for (auto const& file : m_files)
        total += file.size;
    return total;
}

} // namespace zenlark

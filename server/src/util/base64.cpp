/*
 * Converts between raw bytes and padded standard base64 text using OpenSSL's one-shot block calls.
 * Both directions size the output for the worst case and then trim it to what OpenSSL reports.
 * Decoding first strips surrounding white space and refuses any length that is not a multiple of
 * four.
 */
#include "util/base64.hpp"

#include <cctype>
#include <openssl/evp.h>

namespace zenlark::util {

std::string base64_encode(std::string_view bytes) {
    // Every 3 input bytes become 4 characters, rounded up. For example, 5 bytes give 4 * ((5 + 2)
    // / 3) = 8 characters.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(written));
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    // EVP_DecodeBlock works only on whole 4-character groups, so any other length is refused here
    // before decoding.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (written < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes of output.
    size_t padding = 0;
    // Counts at most two trailing '=' characters. For example, 8 characters ending in "=" decode
    // to written = 6, padding = 1, which leaves 5 bytes.
    for (size_t i = text.size(); i > 0 && text[i - 1] == '=' && padding < 2; --i)
        ++padding;
    out.resize(static_cast<size_t>(written) - padding);
    return out;
}

} // namespace zenlark::util

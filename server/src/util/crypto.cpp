/*
 * Wraps OpenSSL for the server's random values, digests and password hashes. Every random value
 * comes from random_bytes, which throws instead of returning bytes when RAND_bytes fails. Every
 * digest and derived key leaves as lower-case hex through to_hex. hash_password and
 * verify_password share the pbkdf2 helper and the text form pbkdf2-sha256$iterations$salt$hash. A
 * stored hash therefore carries its own iteration count and salt, and verification uses those
 * rather than password_iterations.
 */
#include "util/crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <stdexcept>
#include <vector>

namespace zenlark::util {

namespace {
std::vector<unsigned char> random_bytes(size_t count) {
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        throw std::runtime_error("RAND_bytes failed");
    return bytes;
}

// Each byte becomes two digits, high nibble first. For example, 0xab gives "ab".
std::string to_hex(const unsigned char* data, size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0xf]);
    }
    return out;
}

// Reads two characters at a time, so a trailing odd character is not read.
std::vector<unsigned char> from_hex(std::string_view hex) {
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(
            static_cast<unsigned char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

constexpr int password_iterations = 200000;

// Derives a 32-byte key with HMAC-SHA-256 and returns it as 64 hex characters.
std::string pbkdf2(std::string_view password, const std::vector<unsigned char>& salt,
                   int iterations) {
    unsigned char out[32];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), sizeof out,
                          out) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return to_hex(out, sizeof out);
}
} // namespace

std::string random_hex(size_t bytes) {
    auto data = random_bytes(bytes);
    return to_hex(data.data(), data.size());
}

std::string uuid_v4() {
    auto b = random_bytes(16);
    // Sets the version nibble to 4 and the top two bits of byte 8 to 10, which is the version-4
    // UUID layout. The other 122 bits stay random.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    auto hex = to_hex(b.data(), b.size());
    // Splits the 32 hex digits as 8-4-4-4-12, giving 36 characters.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20);
}

std::string random_from(std::string_view alphabet, size_t length) {
    std::string out;
    // Only bytes below the largest multiple of the alphabet size are used, so each character is
    // equally likely. For example, with 62 characters, 256 % 62 = 8 and limit = 248, so bytes 248
    // to 255 are dropped.
    const unsigned limit = 256 - (256 % alphabet.size());
    while (out.size() < length) {
        // Draws twice the needed number of bytes per round. The outer loop draws again if rejected
        // bytes left the text short.
        for (unsigned char byte : random_bytes(length * 2)) {
            if (byte < limit && out.size() < length)
                out.push_back(alphabet[byte % alphabet.size()]);
        }
    }
    return out;
}

std::string sha256_hex(std::string_view data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    return to_hex(digest, sizeof digest);
}

std::string hmac_sha256_hex(std::string_view key, std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    // HMAC sets size to the digest length, 32 bytes for SHA-256, so only that much of the larger
    // buffer is hex-encoded.
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &size);
    return to_hex(digest, size);
}

std::string hash_password(std::string_view password) {
    auto salt = random_bytes(16);
    return "pbkdf2-sha256$" + std::to_string(password_iterations) + "$" +
           to_hex(salt.data(), salt.size()) + "$" + pbkdf2(password, salt, password_iterations);
}

bool verify_password(std::string_view password, std::string_view encoded) {
    // Format: pbkdf2-sha256$iterations$salt$hash
    constexpr std::string_view scheme = "pbkdf2-sha256$";
    if (encoded.substr(0, scheme.size()) != scheme)
        return false;
    auto rest = encoded.substr(scheme.size());
    auto first = rest.find('$');
    // When no first '$' exists, the search starts at npos and also yields npos. The check below
    // then rejects both cases together.
    auto second = rest.find('$', first == std::string_view::npos ? first : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos)
        return false;
    int iterations = 0;
    try {
        iterations = std::stoi(std::string(rest.substr(0, first)));
    } catch (const std::exception&) {
        return false;
    }
    // Bounds the iteration count taken from the stored text to 1 through 10,000,000 before PBKDF2
    // runs with it.
    if (iterations <= 0 || iterations > 10'000'000)
        return false;
    auto salt = from_hex(rest.substr(first + 1, second - first - 1));
    // Recomputes the hash with the stored salt and count, then compares the hex texts. A length
    // mismatch returns false at once.
    return constant_time_equal(pbkdf2(password, salt, iterations), rest.substr(second + 1));
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace zenlark::util

#pragma once

#include <string>
#include <string_view>

namespace zenlark::util {

// Cryptographically random bytes, hex-encoded (2 characters per byte).
std::string random_hex(size_t bytes);
// A random version-4 UUID in lower-case text form.
std::string uuid_v4();
// Random text from the given alphabet (uniform, no modulo bias).
std::string random_from(std::string_view alphabet, size_t length);
std::string sha256_hex(std::string_view data);
std::string hmac_sha256_hex(std::string_view key, std::string_view data);
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>"
std::string hash_password(std::string_view password);
bool verify_password(std::string_view password, std::string_view encoded);
// Compares in time independent of where the texts differ.
bool constant_time_equal(std::string_view a, std::string_view b);

} // namespace zenlark::util

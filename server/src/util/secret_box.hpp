#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zenlark::util {

constexpr size_t secret_key_bytes = 32;

// Authenticated encryption of small secrets at rest: AES-256-GCM with a
// random nonce per value, and `context` (what the value belongs to) bound in
// as associated data, so a sealed value copied to another owner does not
// open. The sealed form is text: base64 of nonce, cipher text and tag.
// `key` must hold secret_key_bytes bytes.
std::string seal(std::string_view key, std::string_view plain, std::string_view context);
// Nothing when the value was sealed under another key or context, or was
// changed.
std::optional<std::string> unseal(std::string_view key, std::string_view sealed,
                                  std::string_view context);

} // namespace zenlark::util

#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace zenlark {

struct UpdateConfig {
    std::string update_host;     // e.g. https://updates.example.com
    std::string public_key;      // base64 of a raw Ed25519 public key
    std::string current_version; // "0.1.0"
    std::string target;          // "linux"
    std::string arch;            // "x86_64"
};

// The manifest the update host answers with: our own format.
struct UpdateManifest {
    std::string version;
    std::string date;
    std::string body;
    std::string url;       // the package
    std::string signature; // base64 Ed25519 signature of the package bytes
};

inline constexpr std::string_view manifest_path =
    "/manifest/{{target}}/{{arch}}/{{current_version}}";

std::string manifest_url(const UpdateConfig& config);
Result<UpdateManifest> parse_manifest(std::string_view text);
// Negative, zero or positive like strcmp; "1.2.0-beta" sorts before "1.2.0".
int compare_versions(std::string_view left, std::string_view right);
std::optional<std::string> decode_base64(std::string_view text);
// True only for a well-formed key and a signature that matches `content`.
// Defined with the build's Ed25519 library (OpenSSL on Linux); a build without
// one refuses every package.
Result<> verify_signature(std::string_view content, std::string_view signature_base64,
                          std::string_view public_key_base64);

} // namespace zenlark

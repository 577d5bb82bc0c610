/*
 * Pure helpers for the updater: building the manifest address, reading the manifest JSON, ordering
 * version strings and decoding base64. None of them keeps state or touches the network; the plugin
 * chains the first three, and verify_signature uses decode_base64.
 */
#include "plugins/updater/update_logic.hpp"

#include <array>
#include <vector>

namespace zenlark {

static void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that itself contains `from` is
    // not scanned again and cannot loop.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string manifest_url(const UpdateConfig& config) {
    std::string host = config.update_host;
    // Trailing slashes are stripped because manifest_path starts with one. For example,
    // update_host "h//" with target linux, arch x86_64 and version 0.1.0 gives
    // "h/manifest/linux/x86_64/0.1.0".
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    std::string url = host + std::string(manifest_path);
    replace_all(url, "{{target}}", config.target);
    replace_all(url, "{{arch}}", config.arch);
    replace_all(url, "{{current_version}}", config.current_version);
    return url;
}

Result<UpdateManifest> parse_manifest(std::string_view text) {
    // Parses without exceptions; malformed JSON comes back as a discarded value, which is checked
    // next.
    auto const document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return Error{"the update manifest is not a JSON object"};
    auto text_member = [&document](const char* name) -> std::optional<std::string> {
        auto const member = document.find(name);
        if (member == document.end() || !member->is_string())
            return std::nullopt;
        return member->get<std::string>();
    };
    auto const version = text_member("version");
    auto const url = text_member("url");
    auto const signature = text_member("signature");
    // Only version must be non-empty. url and signature need only be strings, and date and body
    // fall back to empty text.
    if (!version || version->empty() || !url || !signature)
        return Error{"the update manifest needs version, url and signature"};
    return UpdateManifest{*version, text_member("date").value_or(""),
                          text_member("body").value_or(""), *url, *signature};
}

int compare_versions(std::string_view left, std::string_view right) {
    auto split = [](std::string_view version) {
        if (!version.empty() && (version.front() == 'v' || version.front() == 'V'))
            version.remove_prefix(1);
        auto const dash = version.find_first_of("-+");
        std::string_view const prerelease =
            dash == std::string_view::npos || version[dash] == '+' ? "" : version.substr(dash + 1);
        version = version.substr(0, dash);
        std::array<long, 3> parts{0, 0, 0};
        std::size_t index = 0;
        for (char c : version) {
            if (c == '.') {
                if (++index == parts.size())
                    break;
            } else if (c >= '0' && c <= '9') {
                parts[index] = parts[index] * 10 + (c - '0');
            }
        }
        return std::pair{parts, std::string(prerelease)};
    };
    auto const [left_parts, left_pre] = split(left);
    auto const [right_parts, right_pre] = split(right);
    if (left_parts != right_parts)
        return left_parts < right_parts ? -1 : 1;
    if (left_pre == right_pre)
        return 0;
    // When the numbers are equal, a version without a prerelease sorts after one with, so "2.0.0"
    // is above "2.0.0-rc". Two prereleases compare as plain strings.
    if (left_pre.empty())
        return 1;
    if (right_pre.empty())
        return -1;
    return left_pre < right_pre ? -1 : 1;
}

std::optional<std::string> decode_base64(std::string_view text) {
    auto value_of = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+' || c == '-')
            return 62;
        if (c == '/' || c == '_')
            return 63;
        return -1;
    };
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        // A '=' is skipped but marks padding; any data symbol after it rejects the whole input.
        if (c == '=') {
            padding = true;
            continue;
        }
        if (c == '\n' || c == '\r')
            continue;
        int const value = value_of(c);
        if (value < 0 || padding)
            return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        // Each symbol adds six bits, and a byte is emitted once eight are held. So four symbols
        // yield three bytes, and two symbols yield one byte with four bits left over.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    // Six or more leftover bits mean a lone trailing symbol that cannot form a byte.
    if (bits >= 6)
        return std::nullopt;
    return out;
}

} // namespace zenlark

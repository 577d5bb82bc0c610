/*
 * Turns a catalogue entry's URL template into a concrete URL by putting in values from a JSON
 * object, percent-encoding each one. The entry lookup and the transport check come first, then one
 * left-to-right scan of the template.
 */
#include "areas/marketplace/url_template.hpp"

#include "areas/marketplace/catalogue.hpp"

#include <cctype>

namespace zenlark::areas::marketplace {

namespace {
// Keeps the RFC 3986 unreserved characters and writes every other byte as %XX in upper-case hex.
// Each byte is encoded on its own, so a multi-byte UTF-8 character becomes several escapes; a
// space becomes %20.
std::string percent_encode(const std::string& text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

} // namespace

mcp::Result<std::string> resolve_url_template(const std::string& slug,
                                              const nlohmann::json& values) {
    const auto* entry = find_server(slug);
    if (!entry)
        return mcp::Failure{400, "No catalogue server named \"" + slug + "\""};
    if (entry->transport != "http" && entry->transport != "sse")
        return mcp::Failure{400, "The catalogue server \"" + slug +
                                     "\" runs as a local command, not over the network"};
    std::string url;
    const auto& text = entry->url_template;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '{' with no later '}' is copied as plain text, like every other character outside a
        // placeholder.
        auto close = text.find('}', i);
        if (text[i] != '{' || close == std::string::npos) {
            url.push_back(text[i]);
            continue;
        }
        auto field = text.substr(i + 1, close - i - 1);
        // Fails on the first placeholder whose value is absent, not a string, or empty. Field
        // names are taken verbatim between '{' and the next '}', spaces included.
        if (!values.is_object() || !values.contains(field) || !values[field].is_string() ||
            values[field].get_ref<const std::string&>().empty())
            return mcp::Failure{400, "The catalogue server \"" + slug + "\" needs " + field +
                                         " in the connector's config.env"};
        url += percent_encode(values[field].get<std::string>());
        i = close;
    }
    return url;
}

} // namespace zenlark::areas::marketplace

/*
 * Builds and reads the socket-free Request and Response values. The lookup helpers return an empty
 * string for a missing header, route parameter or query key, so an absent key and an empty value
 * look the same. The Response builders fill in status, content type and body, and html also adds
 * headers that forbid framing. parse_json_object yields either a JSON object or a ready 400 reply,
 * while parse_form and html_escape handle url-encoded input and HTML output.
 */
#include "http/message.hpp"

#include "util/json.hpp"

#include <algorithm>
#include <cctype>

namespace zenlark::http {

// Lowercases each byte as unsigned char before comparing, so "Host" and "host" are the same key;
// is_transparent lets headers.find take a string_view without building a string.
bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string Request::header(std::string_view name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string{} : it->second;
}

std::string Request::param(const std::string& name) const {
    auto it = params.find(name);
    return it == params.end() ? std::string{} : it->second;
}

std::string Request::query_value(const std::string& name) const {
    auto it = query.find(name);
    return it == query.end() ? std::string{} : it->second;
}

Response json_data(const nlohmann::json& payload, int status) {
    Response response;
    response.status = status;
    response.content_type = "application/json";
    // Every JSON success is wrapped: json_data(42) gives the body {"data":42}.
    response.body = nlohmann::json{{"data", payload}}.dump();
    return response;
}

Response text_error(int status, std::string message) {
    Response response;
    response.status = status;
    response.body = std::move(message);
    return response;
}

Response html(std::string body, int status) {
    Response response;
    response.status = status;
    response.content_type = "text/html; charset=utf-8";
    response.body = std::move(body);
    // The approval page must not be framed by another site (click-jacking).
    response.headers["X-Frame-Options"] = "DENY";
    response.headers["Content-Security-Policy"] =
        "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'";
    return response;
}

Response json_fault(util::JsonFault fault) {
    // Only TooDeep gets its own message; any other fault reads as invalid JSON.
    return text_error(400, fault == util::JsonFault::TooDeep ? "JSON nested too deeply"
                                                             : "Request body is not valid JSON");
}

std::variant<nlohmann::json, Response> parse_json_object(const Request& request) {
    auto parsed = util::parse_json(request.body);
    if (auto* fault = std::get_if<util::JsonFault>(&parsed))
        return json_fault(*fault);
    auto& body = std::get<nlohmann::json>(parsed);
    if (!body.is_object())
        return text_error(400, "Request body must be a JSON object");
    // Moves the document out of the parsed variant instead of copying it.
    return std::move(body);
}

std::map<std::string, std::string> parse_form(std::string_view text) {
    std::map<std::string, std::string> out;
    while (!text.empty()) {
        auto amp = text.find('&');
        auto pair = text.substr(0, amp);
        // An empty pair, as in "a=1&&b", is skipped below; "b" with no '=' gets an empty value.
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (pair.empty())
            continue;
        auto eq = pair.find('=');
        auto key = percent_decode(pair.substr(0, eq), PlusSign::Space);
        auto value = eq == std::string_view::npos
                         ? std::string{}
                         : percent_decode(pair.substr(eq + 1), PlusSign::Space);
        // emplace keeps the first of a repeated key: "a=1&a=2" yields a=1.
        out.emplace(std::move(key), std::move(value));
    }
    return out;
}

std::string html_escape(std::string_view text) {
    std::string out;
    // Only a lower bound: each escaped character adds several bytes more.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            // Escaping both quote marks lets the result sit in attribute values quoted either way.
            out += "&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

} // namespace zenlark::http

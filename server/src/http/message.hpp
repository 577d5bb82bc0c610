#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/percent_decoding.hpp"
#include "util/json.hpp"

namespace zenlark::http {

// Header names compare case-insensitively, as HTTP requires.
struct CaseInsensitiveLess {
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
};

using Headers = std::map<std::string, std::string, CaseInsensitiveLess>;

// A parsed request, independent of the socket library so handlers can be
// exercised directly in tests.
struct Request {
    std::string method;
    std::string path; // decoded path without the query
    std::map<std::string, std::string> query;
    Headers headers;
    std::string body;
    std::string remote_address;
    bool remote_is_loopback = false;
    std::map<std::string, std::string> params; // filled by the router from {name} segments

    std::string header(std::string_view name) const;
    std::string param(const std::string& name) const;
    std::string query_value(const std::string& name) const;
};

struct Response {
    int status = 200;
    std::string content_type = "text/plain; charset=utf-8";
    std::string body;
    Headers headers;
};

// {"data": payload} with the given status.
Response json_data(const nlohmann::json& payload, int status = 200);
// A failure: non-2xx status with a short text body the interface can show.
Response text_error(int status, std::string message);
Response html(std::string body, int status = 200);

// The 400 for a request body that does not parse (or nests too deeply).
Response json_fault(util::JsonFault fault);
// Parses the body as a JSON object; on failure returns a 400 response.
std::variant<nlohmann::json, Response> parse_json_object(const Request& request);

std::map<std::string, std::string> parse_form(std::string_view text);
std::string html_escape(std::string_view text);

} // namespace zenlark::http

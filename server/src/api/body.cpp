#include "api/schema.hpp"

#include "runner/cron.hpp"

#include <regex>
#include <sstream>

namespace zenlark::api {

using json = nlohmann::json;

size_t character_count(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

bool is_valid_cron(const std::string& text) {
    std::istringstream in(text);
    std::string field;
    int fields = 0;
    while (in >> field) {
        ++fields;
        if (field == "*")
            continue;
        for (char c : field)
            if (!(std::isdigit(static_cast<unsigned char>(c)) || c == ',' || c == '-' || c == '/'))
                return false;
    }
    return fields == 5;
}

std::optional<std::string> check_text_array(const std::string& path, const json& value) {
    if (!value.is_array())
        return path + " must be an array of texts";
    for (const auto& item : value)
        if (!item.is_string())
            return path + " must be an array of texts";
    return std::nullopt;
}

std::optional<std::string> check_any_object(const std::string& path, const json& value) {
    if (!value.is_object())
        return path + " must be an object";
    return std::nullopt;
}

std::optional<std::string> check_text_map(const std::string& path, const json& value) {
    if (!value.is_object())
        return path + " must be an object of texts";
    for (const auto& [key, item] : value.items())
        if (!item.is_string())
            return path + "." + key + " must be text";
    return std::nullopt;
}

const json* BodyReader::take(const std::string& member, Need need) {
    if (m_error)
        return nullptr;
    auto it = m_body.find(member);
    if (it == m_body.end()) {
        if (need == Need::Required && m_kind == BodyKind::Create)
            fail(member + " is required");
        return nullptr;
    }
    return &*it;
}

const json* BodyReader::member(const std::string& name) const {
    auto it = m_body.find(name);
    return it == m_body.end() ? nullptr : &*it;
}

BodyReader& BodyReader::text(const std::string& member, const std::string& column, size_t min,
                             size_t max, Need need) {
    const json* value = take(member, need);
    if (!value)
        return *this;
    if (value->is_null() && need == Need::Nullable) {
        m_values.push_back({column, nullptr});
        return *this;
    }
    std::string range = min > 0 ? std::to_string(min) + " to " + std::to_string(max)
                                : "up to " + std::to_string(max);
    if (!value->is_string()) {
        fail(member + " must be text of " + range + " characters" +
             (need == Need::Nullable ? " or null" : ""));
        return *this;
    }
    auto length = character_count(value->get_ref<const std::string&>());
    if (length < min || length > max) {
        fail(member + " must be text of " + range + " characters");
        return *this;
    }
    m_values.push_back({column, *value});
    return *this;
}

BodyReader& BodyReader::slug(const std::string& member, const std::string& column, Need need) {
    const json* value = take(member, need);
    if (!value)
        return *this;
    static const std::regex pattern("^[a-z0-9-]{2,63}$");
    if (!value->is_string() || !std::regex_match(value->get_ref<const std::string&>(), pattern)) {
        fail(member + " must be 2 to 63 characters of a-z, 0-9 and -");
        return *this;
    }
    m_values.push_back({column, *value});
    return *this;
}

BodyReader& BodyReader::one_of(const std::string& member, const std::string& column,
                               const std::vector<std::string>& values, Need need) {
    const json* value = take(member, need);
    if (!value)
        return *this;
    if (value->is_string())
        for (const auto& allowed : values)
            if (value->get_ref<const std::string&>() == allowed) {
                m_values.push_back({column, *value});
                return *this;
            }
    std::string list;
    for (const auto& allowed : values)
        list += (list.empty() ? "" : ", ") + allowed;
    fail(member + " must be one of " + list);
    return *this;
}

BodyReader& BodyReader::text_array(const std::string& member, const std::string& column,
                                   Need need) {
    return json_value(member, column, need,
                      [&](const json& value) { return check_text_array(member, value); });
}

BodyReader& BodyReader::cron(const std::string& member, const std::string& column, Need need) {
    const json* value = take(member, need);
    if (!value)
        return *this;
    if (!value->is_string() || !is_valid_cron(value->get_ref<const std::string&>())) {
        fail(member + " must be five cron fields, each * or made of 0-9 , - /");
        return *this;
    }
    // A schedule the runner cannot read would silently never fire.
    if (!runner::CronSchedule::parse(value->get_ref<const std::string&>())) {
        fail(member + " has a value out of range (minute 0-59, hour 0-23, day 1-31, "
                      "month 1-12, weekday 0-7)");
        return *this;
    }
    m_values.push_back({column, *value});
    return *this;
}

BodyReader&
BodyReader::json_value(const std::string& member, const std::string& column, Need need,
                       const std::function<std::optional<std::string>(const json&)>& check) {
    const json* value = take(member, need);
    if (!value)
        return *this;
    if (value->is_null() && need == Need::Nullable) {
        m_values.push_back({column, nullptr});
        return *this;
    }
    if (auto failure = check(*value)) {
        fail(*failure);
        return *this;
    }
    // Records hold these members as JSON text.
    m_values.push_back({column, value->dump()});
    return *this;
}

} // namespace zenlark::api

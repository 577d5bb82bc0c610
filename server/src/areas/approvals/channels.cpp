/*
 * Checks a record's channel list and turns it into the object a gate keeps as deliver_to.
 * check_channels is the shared rule, and deliver_to applies it again after parsing the record's
 * text.
 */
#include "areas/approvals/channels.hpp"

#include "util/json.hpp"

namespace zenlark::areas::approvals {

using json = nlohmann::json;

std::optional<std::string> check_channels(const std::string& member, const json& value) {
    if (!value.is_array())
        return member + " must be an array of objects with text type, id and name";
    for (size_t i = 0; i < value.size(); ++i) {
        const auto& channel = value[i];
        // The fields are checked in order and the first failure is returned. For example, a third
        // element with no id reports channels[2].id must be text, and an element that is not an
        // object reports its type field.
        for (auto field : {"type", "id", "name"})
            if (!channel.is_object() || !channel.contains(field) || !channel[field].is_string())
                return member + "[" + std::to_string(i) + "]." + field + " must be text";
    }
    return std::nullopt;
}

std::optional<json> deliver_to(const std::string& channels_text) {
    auto read = util::parse_json(channels_text);
    auto* channels = std::get_if<json>(&read);
    // An empty array passes the check but still yields nothing, so a record with [] opens no gate.
    if (!channels || check_channels("channels", *channels) || channels->empty())
        return std::nullopt;
    json keyed = json::object();
    for (const auto& channel : *channels)
        keyed[channel["name"].get<std::string>()] = channel;
    return keyed;
}

} // namespace zenlark::areas::approvals

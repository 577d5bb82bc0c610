#pragma once

#include <string>
#include <vector>

namespace zenlark::areas::marketplace {

struct ServerField {
    std::string name, label, type, hint, placeholder; // type "password" for secrets
};

// A stdio entry runs `command`; an "http" entry is a network MCP server at
// `url_template`, whose {FIELD} parts are filled from the connector's values
// of those fields (see url_template.hpp).
struct ServerEntry {
    std::string slug, name, description, category, transport, command;
    std::vector<ServerField> fields;
    std::string url_template;
};

struct SkillTemplate {
    std::string id, name, category, description, prompt;
};

// The Gateway's built-in catalogues, in display order.
const std::vector<ServerEntry>& server_catalogue();
const std::vector<SkillTemplate>& skill_catalogue();
// The server entry with this slug; null when there is none.
const ServerEntry* find_server(const std::string& slug);

} // namespace zenlark::areas::marketplace

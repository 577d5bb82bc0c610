#pragma once

#include <string>
#include <vector>

namespace zenlark::areas::marketplace {

struct ServerField {
    std::string name, label, type, hint, placeholder; // type "password" for secrets
};

struct ServerEntry {
    std::string slug, name, description, category, transport, command;
    std::vector<ServerField> fields;
};

struct SkillTemplate {
    std::string id, name, category, description, prompt;
};

// The Gateway's built-in catalogues, in display order.
const std::vector<ServerEntry>& server_catalogue();
const std::vector<SkillTemplate>& skill_catalogue();

} // namespace zenlark::areas::marketplace

#pragma once

#include "store/records.hpp"

namespace zenlark::areas::assistants {

const store::TableSpec& table();

// What a webhook post needs to know of the assistant it names. Webhooks carry
// no API key, so this is looked up by id alone.
struct WebhookTarget {
    std::string tenant_id, status, trigger_type;
    nlohmann::json trigger_config;
};
std::optional<WebhookTarget> find_webhook_target(store::Database& db, const std::string& id);

} // namespace zenlark::areas::assistants

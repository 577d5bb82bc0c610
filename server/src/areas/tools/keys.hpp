#pragma once

#include "store/database.hpp"

#include <optional>
#include <string>

namespace zenlark::areas::tools {

// connector_keys: a network connector's key, sealed (util/secret_box) with
// the Gateway's secret key and the tool id. Never answered to anyone.
void put_sealed_key(store::Database& db, const std::string& tenant_id, const std::string& tool_id,
                    const std::string& sealed);
void delete_key(store::Database& db, const std::string& tenant_id, const std::string& tool_id);
std::optional<std::string> sealed_key(store::Database& db, const std::string& tenant_id,
                                      const std::string& tool_id);

} // namespace zenlark::areas::tools

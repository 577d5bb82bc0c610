#pragma once

#include "areas/packs/pack.hpp"

namespace zenlark::areas::packs {

// Creates, by slug, what the pack brings and the tenant lacks, and leaves
// what the tenant has as it is (run inside one write transaction). Answers
// the install reply: `packSlug`, `created` (what was created) and `warnings`
// (each record kept as it was, each recommended tool without a connector).
nlohmann::json install_pack(store::Database& db, const std::string& tenant_id, const Pack& pack);

} // namespace zenlark::areas::packs

/*
 * Describes the marketplace_installs table for the record store. Only `name` carries a request
 * member name, is optional and must be 1 to 255 characters; the other columns are listed with just
 * their name and type.
 */
#include "areas/marketplace/table.hpp"

namespace zenlark::areas::marketplace {

using store::ColumnType;
using store::Need;

const store::TableSpec& install_table() {
    static const store::TableSpec spec{
        "marketplace_installs",
        {{"id", ColumnType::Text},
         {"tenant_id", ColumnType::Text},
         {"entry_slug", ColumnType::Text},
         {"name", ColumnType::Text, "name", Need::Optional, store::text(1, 255)},
         {"installed_by", ColumnType::Text},
         {"created_at", ColumnType::Text},
         {"updated_at", ColumnType::Text}}};
    return spec;
}

} // namespace zenlark::areas::marketplace

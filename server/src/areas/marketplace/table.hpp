#pragma once

#include "store/records.hpp"

namespace zenlark::areas::marketplace {

// marketplace_installs: that a tenant's user installed a catalogue entry, and
// when. Credentials are never kept here; they stay on the user's machine.
const store::TableSpec& install_table();

} // namespace zenlark::areas::marketplace

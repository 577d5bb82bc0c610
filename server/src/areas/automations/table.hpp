/*
 * Declares the function returning the automations area's store::TableSpec.
 */
#pragma once

#include "store/records.hpp"

namespace zenlark::areas::automations {

const store::TableSpec& table();

} // namespace zenlark::areas::automations

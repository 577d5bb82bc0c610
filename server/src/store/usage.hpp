#pragma once

// runner/ still names the usage table's queries through store::; this goes
// when it includes areas/usage/table.hpp itself.
#include "areas/usage/table.hpp"

namespace zenlark::store {
using areas::usage::record_usage;
using areas::usage::UsageEvent;
} // namespace zenlark::store

#pragma once

// runner/ and its tests still name the tenant queries through store::; this
// goes when they include areas/tenants/table.hpp themselves.
#include "areas/tenants/table.hpp"

namespace zenlark::store {
using areas::tenants::ensure_tenant;
using areas::tenants::tenant_record;
} // namespace zenlark::store

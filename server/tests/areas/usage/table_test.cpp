/*
 * Records usage events straight into the store, at the edges of months and for two tenants. It
 * then checks that month_spend sums a tenant's cost by the calendar month of created_at, and that
 * usage_by_model from the first of February agrees. Each cost is a distinct power of two, so every
 * sum is exact and shows which events were counted.
 */
#include "areas/tenants/table.hpp"
#include "areas/usage/table.hpp"
#include "store/store.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

using namespace zenlark;
using areas::usage::UsageEvent;

TEST(UsageFigures, RequestsAroundAMonthBoundaryCountInTheMonthTheyAreRecorded) {
    fixture::TempDir dir;
    store::Store store(zenlark::fixture::test_database(dir.path()));
    struct Case {
        std::string model, created_at;
        double cost;
    };
    // January: 1 + 2 + 4 = 7. February: 8 + 16 = 24. March: 32. December 2025 has nothing.
    std::vector<Case> cases = {
        {"a", "2026-01-01T00:00:00.000Z", 1.0},  {"a", "2026-01-31T23:59:59.999Z", 2.0},
        {"b", "2026-01-31T23:59:59.999Z", 4.0},  {"a", "2026-02-01T00:00:00.000Z", 8.0},
        {"b", "2026-02-28T23:59:59.999Z", 16.0}, {"a", "2026-03-01T00:00:00.000Z", 32.0},
    };
    std::string tenant, other;
    store.write([&](store::Database& db) {
        tenant = areas::tenants::ensure_tenant(db, "t");
        other = areas::tenants::ensure_tenant(db, "other");
        for (const auto& c : cases) {
            UsageEvent event;
            event.tenant_id = tenant;
            event.model = c.model;
            event.provider = "p";
            event.tokens_completion = 1;
            event.estimated_cost = c.cost;
            event.status = 200;
            event.created_at = c.created_at;
            areas::usage::record_usage(db, event);
        }
        // The other tenant's February event, costing 64, must not enter the first tenant's
        // February.
        UsageEvent foreign;
        foreign.tenant_id = other;
        foreign.model = "a";
        foreign.provider = "p";
        foreign.estimated_cost = 64.0;
        foreign.created_at = "2026-02-10T00:00:00.000Z";
        areas::usage::record_usage(db, foreign);
    });
    store.read([&](store::Database& db) {
        EXPECT_EQ(areas::usage::month_spend(db, tenant, "2025-12"), 0.0);
        EXPECT_EQ(areas::usage::month_spend(db, tenant, "2026-01"), 7.0);
        EXPECT_EQ(areas::usage::month_spend(db, tenant, "2026-02"), 24.0);
        EXPECT_EQ(areas::usage::month_spend(db, tenant, "2026-03"), 32.0);
        EXPECT_EQ(areas::usage::month_spend(db, other, "2026-02"), 64.0);
        // The per-model reply for February agrees with the running figure.
        auto february = areas::usage::usage_by_model(db, tenant, "2026-02-01T00:00:00.000Z");
        ASSERT_EQ(february.size(), 2u); // a (February and March), b
        EXPECT_EQ(february[0]["estimated_cost"], 40.0);
        EXPECT_EQ(february[0]["request_count"], 2);
        EXPECT_EQ(february[1]["estimated_cost"], 16.0);
    });
}

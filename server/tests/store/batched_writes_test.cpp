// Queued writes on a real database: committed together, a failing one costs
// the others nothing, and every reserved amount goes back either way.
#include "store/store.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace zenlark;
using zenlark::fixture::TempDir;

namespace {

// Runs the count through store.read, which hands the callback a Database and returns whatever the
// callback returns.
int64_t count(store::Store& store) {
    return store.read([](store::Database& db) {
        auto stmt = db.prepare("SELECT COUNT(*) FROM note");
        stmt.step();
        return stmt.integer(0);
    });
}

TEST(BatchedWrites, AFailingWriteLosesNoOtherAndEveryReservationGoesBack) {
    TempDir dir;
    store::Store store(zenlark::fixture::test_database(dir.path()));
    store.write([](store::Database& db) { db.exec("CREATE TABLE note (text TEXT NOT NULL)"); });
    auto insert = [](const char* text) {
        return [text](store::Database& db) {
            db.prepare("INSERT INTO note (text) VALUES (?)").bind(1, text).run();
        };
    };
    auto& reservations = store.reservations();
    // Reserves 1.0 three times for the same tenant, one per queued write, so that each batched
    // write has an amount to give back. The callback returning true lets each take go through.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(reservations.take("tenant", 1.0, [](double) { return true; }));

    store.batched_writes().queue({insert("first"), "tenant", 1.0});
    store.batched_writes().queue(
        {[](store::Database&) { throw std::runtime_error("disk full"); }, "tenant", 1.0});
    store.batched_writes().queue({insert("third"), "tenant", 1.0});
    store.batched_writes().flush();

    // Two rows: "first" and "third" were committed even though the write queued between them
    // failed.
    EXPECT_EQ(count(store), 2);
    double held = -1;
    // A zero-amount take used only as a probe: the callback records the amount currently held and
    // returns false, so nothing new is reserved.
    reservations.take("tenant", 0, [&](double amount) {
        held = amount;
        return false;
    });
    // Zero held means all three 1.0 reservations came back, the failed write's included.
    EXPECT_EQ(held, 0.0);
}

} // namespace

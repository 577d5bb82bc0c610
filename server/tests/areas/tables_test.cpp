// Each area's table definition against the schema the migrations build: a
// column the definition names but no migration made would fail at the first
// query that touches it.
#include "areas/assistants/table.hpp"
#include "areas/automations/table.hpp"
#include "areas/entities/table.hpp"
#include "areas/marketplace/table.hpp"
#include "areas/memory/table.hpp"
#include "areas/profiles/table.hpp"
#include "areas/skills/table.hpp"
#include "areas/tenants/table.hpp"
#include "areas/tools/table.hpp"
#include "store/store.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>
#include <map>

using namespace zenlark;

// For each table definition, reads the columns the open database really has and checks that every
// defined column is present, that its type is the name this dialect's catalogue reports for its
// ColumnType, and that it has a rule exactly when it has a member.
TEST(AreaTables, EveryDefinedColumnExistsWithItsStorageType) {
    fixture::TempDir dir;
    store::Store store(zenlark::fixture::test_database(dir.path()));
    // The dialect sets both the catalogue query and the spelling of type names, so the same checks
    // hold whether test_database opens SQLite or PostgreSQL.
    bool sqlite = store.dialect() == store::Dialect::Sqlite;
    // Maps a defined type to the catalogue's name for it. For example, Integer is "INTEGER" under
    // SQLite and "bigint" under PostgreSQL. Every type other than Integer and Real is expected to
    // be stored as text.
    auto storage = [&](store::ColumnType type) -> std::string {
        switch (type) {
        case store::ColumnType::Integer:
            return sqlite ? "INTEGER" : "bigint";
        case store::ColumnType::Real:
            return sqlite ? "REAL" : "double precision";
        default:
            return sqlite ? "TEXT" : "text";
        }
    };
    for (const auto* table :
         {&areas::tenants::table(), &areas::skills::skill_table(), &areas::skills::version_table(),
          &areas::assistants::table(), &areas::automations::table(), &areas::tools::table(),
          &areas::marketplace::install_table(), &areas::memory::entry_table(),
          &areas::memory::event_table(), &areas::entities::type_table(),
          &areas::entities::entity_table(), &areas::entities::project_table(),
          &areas::profiles::table()}) {
        // Builds a map from column name to type. A table no migration created gives no rows, so
        // the map comes back empty rather than raising an error.
        auto columns = store.read([&](store::Database& db) {
            std::map<std::string, std::string> found;
            auto info = db.prepare(sqlite ? "SELECT name, type FROM pragma_table_info(?)"
                                          : "SELECT column_name, data_type FROM "
                                            "information_schema.columns WHERE table_name = ?");
            info.bind(1, table->table);
            while (info.step())
                found[info.text(0)] = info.text(1);
            return found;
        });
        // An empty map means the table itself is missing. The message names that table.
        ASSERT_FALSE(columns.empty()) << table->table;
        for (const auto& column : table->columns) {
            // ASSERT stops here because the map's operator[] in the next check would otherwise
            // insert an empty entry and report a misleading type.
            ASSERT_TRUE(columns.count(column.name)) << table->table << "." << column.name;
            EXPECT_EQ(columns[column.name], storage(column.type))
                << table->table << "." << column.name;
            // A column a body sets needs a rule that checks it.
            EXPECT_EQ(column.member.empty(), column.rule.kind == store::Rule::Kind::None)
                << table->table << "." << column.name;
        }
    }
}

#pragma once

#include "store/database.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace zenlark::fixture {

// The suite runs against SQLite unless ZENLARK_TEST_POSTGRESQL names a
// PostgreSQL server (postgresql://USER:PASSWORD@HOST:PORT/DB); then each data
// directory gets a fresh database of its own on that server.
bool testing_postgresql();

// The database a Gateway using `data_dir` keeps its records in.
store::DatabaseUrl test_database(const std::filesystem::path& data_dir);

// The Gateway commands' arguments that name it: none for SQLite, whose file the
// data directory holds.
std::vector<std::string> database_arguments(const std::filesystem::path& data_dir);

} // namespace zenlark::fixture

#pragma once

#include <cstdint>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace zenlark::store {

// Thrown for faults in the database itself (disk full, corrupt file, a bug in
// our SQL). Expected outcomes such as "no row" are values, not exceptions.
struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept
        : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const char* value) { return bind(index, std::string_view{value}); }
    Statement& bind(int index, const std::string& value) {
        return bind(index, std::string_view{value});
    }
    // Bytes that need not be UTF-8 (a raw mail message, an attachment).
    Statement& bind_blob(int index, std::string_view bytes);
    Statement& bind(int index, int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind_null(int index);
    Statement& bind(int index, const std::optional<std::string>& value);
    Statement& bind(int index, const std::optional<double>& value);

    // Advances to the next row; false when done.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    bool is_null(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optional_text(int column) const;
    int64_t integer(int column) const;
    double real(int column) const;
    std::optional<double> optional_real(int column) const;

  private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// One SQLite connection. Not thread-safe: one thread uses it at a time.
class Database {
  public:
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(std::string_view sql);
    Statement prepare(std::string_view sql) { return Statement(m_db, sql); }
    int64_t changes() const { return sqlite3_changes(m_db); }
    int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(m_db); }
    sqlite3* handle() { return m_db; }

  private:
    sqlite3* m_db = nullptr;
};

// BEGIN IMMEDIATE takes the write lock up front, so read-then-write sequences
// cannot interleave with another writer. Rolls back unless committed.
class WriteTransaction {
  public:
    explicit WriteTransaction(Database& db);
    ~WriteTransaction();
    void commit();

  private:
    Database& m_db;
    bool m_done = false;
};

} // namespace zenlark::store

#pragma once

#include "store/connection.hpp"
#include "store/database_url.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zenlark::store {

// A prepared statement on either backend. Parameters are SQLite-style (`?`
// and `?N`, numbered from 1) whichever backend runs them.
class Statement {
  public:
    explicit Statement(std::unique_ptr<Cursor> cursor) : m_cursor(std::move(cursor)) {}

    Statement& bind(int index, std::string_view value) {
        m_cursor->bind_text(index, value);
        return *this;
    }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view{value}); }
    Statement& bind(int index, const std::string& value) {
        return bind(index, std::string_view{value});
    }
    // Bytes that need not be UTF-8 (a raw mail message, an attachment).
    Statement& bind_blob(int index, std::string_view bytes) {
        m_cursor->bind_blob(index, bytes);
        return *this;
    }
    Statement& bind(int index, int64_t value) {
        m_cursor->bind_integer(index, value);
        return *this;
    }
    Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
    Statement& bind(int index, double value) {
        m_cursor->bind_real(index, value);
        return *this;
    }
    Statement& bind_null(int index) {
        m_cursor->bind_null(index);
        return *this;
    }
    Statement& bind(int index, const std::optional<std::string>& value) {
        return value ? bind(index, *value) : bind_null(index);
    }
    Statement& bind(int index, const std::optional<double>& value) {
        return value ? bind(index, *value) : bind_null(index);
    }

    // Advances to the next row; false when done.
    bool step() { return m_cursor->step(); }
    // Runs a statement that returns no rows.
    void run() {
        while (step()) {
        }
    }

    bool is_null(int column) const { return m_cursor->is_null(column); }
    std::string text(int column) const { return m_cursor->text(column); }
    std::optional<std::string> optional_text(int column) const {
        if (is_null(column))
            return std::nullopt;
        return text(column);
    }
    int64_t integer(int column) const { return m_cursor->integer(column); }
    double real(int column) const { return m_cursor->real(column); }
    std::optional<double> optional_real(int column) const {
        if (is_null(column))
            return std::nullopt;
        return real(column);
    }

  private:
    std::unique_ptr<Cursor> m_cursor;
};

// One connection to the Gateway's database, SQLite or PostgreSQL. Not
// thread-safe: one thread uses it at a time.
class Database {
  public:
    // A SQLite file, created when missing.
    explicit Database(const std::string& sqlite_path);
    explicit Database(std::unique_ptr<Connection> connection)
        : m_connection(std::move(connection)) {}
    static std::unique_ptr<Database> open(const DatabaseUrl& url);

    Dialect dialect() const { return m_connection->dialect(); }
    void exec(std::string_view sql) { m_connection->exec(sql); }
    Statement prepare(std::string_view sql) { return Statement(m_connection->prepare(sql)); }
    // Rows changed by the last statement that ran to its end.
    int64_t changes() const { return m_connection->changes(); }
    void begin_write() { m_connection->begin_write(); }

  private:
    std::unique_ptr<Connection> m_connection;
};

// Takes the database's write lock up front (BEGIN IMMEDIATE on SQLite, a
// transaction-scoped advisory lock on PostgreSQL), so read-then-write
// sequences cannot interleave with another writer, in this process or
// another. Rolls back unless committed.
class WriteTransaction {
  public:
    explicit WriteTransaction(Database& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit();

  private:
    Database& m_db;
    bool m_done = false;
};

} // namespace zenlark::store

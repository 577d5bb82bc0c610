#include "store/sqlite_connection.hpp"

#include <chrono>
#include <sqlite3.h>
#include <thread>
#include <unordered_map>

namespace zenlark::store {

namespace {

// Statements kept prepared per connection. Past this many the connection
// starts again from none, so texts built on the fly cannot crowd out the
// queries every request runs.
constexpr size_t prepared_limit = 256;

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    throw DatabaseError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// The prepared statements of one connection, by SQL text. A statement in use
// is out of the cache, so the same text can be open twice at once.
class PreparedStatements {
  public:
    explicit PreparedStatements(sqlite3* db) : m_db(db) {}
    ~PreparedStatements() { forget(); }
    PreparedStatements(const PreparedStatements&) = delete;
    PreparedStatements& operator=(const PreparedStatements&) = delete;

    sqlite3_stmt* take(const std::string& sql) {
        if (auto found = m_idle.find(sql); found != m_idle.end()) {
            auto* stmt = found->second;
            m_idle.erase(found);
            return stmt;
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            fail(m_db, "prepare");
        return stmt;
    }

    void give_back(std::string sql, sqlite3_stmt* stmt) {
        if (!stmt) // the text held no statement
            return;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (m_idle.size() >= prepared_limit)
            forget();
        if (!m_idle.emplace(std::move(sql), stmt).second)
            sqlite3_finalize(stmt);
    }

  private:
    void forget() {
        for (auto& [sql, stmt] : m_idle)
            sqlite3_finalize(stmt);
        m_idle.clear();
    }

    sqlite3* m_db;
    std::unordered_map<std::string, sqlite3_stmt*> m_idle;
};

class SqliteCursor final : public Cursor {
  public:
    SqliteCursor(sqlite3* db, PreparedStatements& prepared, std::string sql)
        : m_db(db), m_prepared(prepared), m_stmt(prepared.take(sql)), m_sql(std::move(sql)) {}
    ~SqliteCursor() override { m_prepared.give_back(std::move(m_sql), m_stmt); }
    SqliteCursor(const SqliteCursor&) = delete;
    SqliteCursor& operator=(const SqliteCursor&) = delete;

    void bind_text(int index, std::string_view value) override {
        check(sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
    }
    void bind_blob(int index, std::string_view bytes) override {
        check(sqlite3_bind_blob64(m_stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    }
    void bind_integer(int index, int64_t value) override {
        check(sqlite3_bind_int64(m_stmt, index, value));
    }
    void bind_real(int index, double value) override {
        check(sqlite3_bind_double(m_stmt, index, value));
    }
    void bind_null(int index) override { check(sqlite3_bind_null(m_stmt, index)); }

    bool step() override {
        int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail(m_db, "step");
    }

    bool is_null(int column) const override {
        return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
    }
    std::string text(int column) const override {
        auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return data ? std::string(data, sqlite3_column_bytes(m_stmt, column)) : std::string{};
    }
    int64_t integer(int column) const override { return sqlite3_column_int64(m_stmt, column); }
    double real(int column) const override { return sqlite3_column_double(m_stmt, column); }

  private:
    void check(int rc) const {
        if (rc != SQLITE_OK)
            fail(m_db, "bind");
    }

    sqlite3* m_db;
    PreparedStatements& m_prepared;
    sqlite3_stmt* m_stmt;
    std::string m_sql;
};

class SqliteConnection final : public Connection {
  public:
    explicit SqliteConnection(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            throw DatabaseError("open " + path + ": " + message);
        }
        sqlite3_busy_timeout(m_db, 5000);
        m_prepared = std::make_unique<PreparedStatements>(m_db);
        // WAL lets readers proceed beside the writer. With synchronous=NORMAL a
        // commit is in the log before it is acknowledged, so it survives the
        // process being killed; only an operating-system crash or power loss can
        // undo the last commits, and never corrupts the file.
        use_write_ahead_log();
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA foreign_keys=ON");
    }
    ~SqliteConnection() override {
        m_prepared.reset();
        sqlite3_close(m_db);
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    Dialect dialect() const override { return Dialect::Sqlite; }

    void exec(std::string_view sql) override {
        // One statement (BEGIN, COMMIT, …) runs prepared; scripts go through
        // sqlite3_exec.
        if (sql.find(';') == std::string_view::npos) {
            auto cursor = prepare(sql);
            while (cursor->step()) {
            }
            return;
        }
        std::string text(sql);
        char* error = nullptr;
        if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw DatabaseError("exec: " + message);
        }
    }
    std::unique_ptr<Cursor> prepare(std::string_view sql) override {
        return std::make_unique<SqliteCursor>(m_db, *m_prepared, std::string(sql));
    }
    int64_t changes() const override { return sqlite3_changes(m_db); }
    void begin_write() override { exec("BEGIN IMMEDIATE"); }

  private:
    // Another connection opening the same new file can hold the lock the
    // switch to WAL needs, and SQLite then answers "busy" at once instead of
    // waiting as it does for other statements.
    void use_write_ahead_log() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            int rc = sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                return;
            if ((rc & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() > deadline)
                fail(m_db, "exec");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    sqlite3* m_db = nullptr;
    std::unique_ptr<PreparedStatements> m_prepared;
};

} // namespace

std::unique_ptr<Connection> open_sqlite(const std::string& path) {
    return std::make_unique<SqliteConnection>(path);
}

} // namespace zenlark::store

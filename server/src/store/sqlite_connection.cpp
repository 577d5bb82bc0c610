#include "store/sqlite_connection.hpp"

#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace zenlark::store {

namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    throw DatabaseError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

class SqliteCursor final : public Cursor {
  public:
    SqliteCursor(sqlite3* db, std::string_view sql) : m_db(db) {
        if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr) !=
            SQLITE_OK)
            fail(db, "prepare");
    }
    ~SqliteCursor() override { sqlite3_finalize(m_stmt); }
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
    sqlite3_stmt* m_stmt = nullptr;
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
        // WAL lets readers proceed beside the writer. With synchronous=NORMAL a
        // commit is in the log before it is acknowledged, so it survives the
        // process being killed; only an operating-system crash or power loss can
        // undo the last commits, and never corrupts the file.
        use_write_ahead_log();
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA foreign_keys=ON");
    }
    ~SqliteConnection() override { sqlite3_close(m_db); }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    Dialect dialect() const override { return Dialect::Sqlite; }

    void exec(std::string_view sql) override {
        std::string text(sql);
        char* error = nullptr;
        if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw DatabaseError("exec: " + message);
        }
    }
    std::unique_ptr<Cursor> prepare(std::string_view sql) override {
        return std::make_unique<SqliteCursor>(m_db, sql);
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
};

} // namespace

std::unique_ptr<Connection> open_sqlite(const std::string& path) {
    return std::make_unique<SqliteConnection>(path);
}

} // namespace zenlark::store

/*
 * Keeps text settings as key/value rows in one SQLite file. open creates the folder and database,
 * turns on WAL, and makes the table if it is missing. load reads every row into a map. set upserts
 * and remove deletes, each as a single statement through run. The Statement unique_ptr finalizes
 * every prepared statement on every return path. The connection is opened with
 * SQLITE_OPEN_FULLMUTEX, so SQLite serializes calls on it from different threads.
 */
#include "plugins/store/settings_store.hpp"

#include <sqlite3.h>

namespace zenlark {

namespace {

struct StatementRelease {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementRelease>;

Error failure(sqlite3* db, const std::string& what) {
    return Error{what + ": " + sqlite3_errmsg(db)};
}

} // namespace

// The parent folder is created first, because SQLite creates the file but not the folders above
// it.
Result<std::unique_ptr<SettingsStore>> SettingsStore::open(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        return Error{"cannot create " + file.parent_path().string() + ": " + error.message()};
    sqlite3* db = nullptr;
    // SQLite expects a UTF-8 file name. The u8string temporary lives until the call returns.
    int const opened = sqlite3_open_v2(
        reinterpret_cast<const char*>(file.u8string().c_str()), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // The store is built before the result is checked, so its destructor closes the handle
    // sqlite3_open_v2 can return even when opening fails.
    std::unique_ptr<SettingsStore> store(new SettingsStore(db, file));
    if (opened != SQLITE_OK)
        return failure(db, "cannot open " + file.string());
    // A locked database is retried for up to 5000 ms before a call fails as busy.
    sqlite3_busy_timeout(db, 5000);
    // synchronous=FULL: a commit is on disk (WAL included) before the write is acknowledged.
    char* message = nullptr;
    // The table is WITHOUT ROWID, so rows are stored by key alone, and the primary key keeps each
    // key unique.
    int const prepared = sqlite3_exec(db,
                                      "PRAGMA journal_mode=WAL;"
                                      "PRAGMA synchronous=FULL;"
                                      "CREATE TABLE IF NOT EXISTS settings ("
                                      " key TEXT PRIMARY KEY NOT NULL,"
                                      " value TEXT NOT NULL) WITHOUT ROWID;",
                                      nullptr, nullptr, &message);
    if (prepared != SQLITE_OK) {
        std::string const text = message ? message : "unknown error";
        sqlite3_free(message);
        return Error{"cannot prepare " + file.string() + ": " + text};
    }
    return store;
}

SettingsStore::~SettingsStore() {
    sqlite3_close_v2(m_db);
}

Result<std::map<std::string, std::string>> SettingsStore::load() const {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT key, value FROM settings", -1, &raw, nullptr) != SQLITE_OK)
        return failure(m_db, "cannot read " + m_file.string());
    Statement statement(raw);
    std::map<std::string, std::string> values;
    int step;
    // The text lambda reads a column's text before its byte count, so the length matches the
    // returned text and embedded NUL bytes are kept. A NULL column reads as empty.
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        auto text = [raw](int column) {
            auto const* data = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
            return std::string(data ? data : "",
                               static_cast<std::size_t>(sqlite3_column_bytes(raw, column)));
        };
        values.emplace(text(0), text(1));
    }
    // The loop stops on anything other than a row. Only SQLITE_DONE means every row was read;
    // otherwise the partial map is dropped.
    if (step != SQLITE_DONE)
        return failure(m_db, "cannot read " + m_file.string());
    return values;
}

// `first` must not be null because it is always bound to ?1. A null `second` leaves ?2 unbound.
Result<> SettingsStore::run(const char* sql, const std::string* first, const std::string* second) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return failure(m_db, "cannot write " + m_file.string());
    Statement statement(raw);
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the strings need not outlive the
    // bind.
    sqlite3_bind_text(raw, 1, first->data(), static_cast<int>(first->size()), SQLITE_TRANSIENT);
    if (second)
        sqlite3_bind_text(raw, 2, second->data(), static_cast<int>(second->size()),
                          SQLITE_TRANSIENT);
    // A DELETE that matches no row still reaches SQLITE_DONE, so removing an absent key succeeds.
    if (sqlite3_step(raw) != SQLITE_DONE)
        return failure(m_db, "cannot write " + m_file.string());
    return success();
}

Result<> SettingsStore::set(const std::string& key, const std::string& value) {
    // On an existing key, `excluded.value` is the value from the rejected insert, so the row is
    // overwritten in place.
    return run("INSERT INTO settings(key, value) VALUES(?1, ?2)"
               " ON CONFLICT(key) DO UPDATE SET value = excluded.value",
               &key, &value);
}

Result<> SettingsStore::remove(const std::string& key) {
    return run("DELETE FROM settings WHERE key = ?1", &key, nullptr);
}

} // namespace zenlark

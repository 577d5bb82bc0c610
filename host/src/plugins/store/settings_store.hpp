#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "util/result.hpp"

struct sqlite3;

namespace zenlark {

// The local settings store: text keys and text values in SQLite (WAL). Every
// write is committed with a full sync before it returns, so an acknowledged write
// survives a crash or power cut. Not thread-safe: use from one thread.
class SettingsStore {
  public:
    static Result<std::unique_ptr<SettingsStore>> open(const std::filesystem::path& file);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    Result<std::map<std::string, std::string>> load() const;
    Result<> set(const std::string& key, const std::string& value);
    Result<> remove(const std::string& key);

  private:
    SettingsStore(sqlite3* db, std::filesystem::path file) : m_db(db), m_file(std::move(file)) {}
    Result<> run(const char* sql, const std::string* first, const std::string* second);

    sqlite3* m_db;
    std::filesystem::path m_file; // named in every error, so the user can find it
};

} // namespace zenlark

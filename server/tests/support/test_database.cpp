#include "support/test_database.hpp"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>

namespace zenlark::fixture {

namespace {

const char* server_url() {
    const char* url = std::getenv("ZENLARK_TEST_POSTGRESQL");
    return url && *url ? url : nullptr;
}

// "zl_" and the directory's name in lower case, other characters as '_'.
std::string database_name(const std::filesystem::path& data_dir) {
    std::string name = "zl_";
    for (char c : data_dir.filename().string())
        name += std::isalnum(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                    : '_';
    return name.substr(0, 63);
}

// The server URL with its database replaced by `name`.
std::string with_database(const std::string& url, const std::string& name) {
    auto authority = url.find("://");
    auto path = url.find('/', authority == std::string::npos ? 0 : authority + 3);
    auto query = url.find('?', path == std::string::npos ? 0 : path);
    std::string base = url.substr(0, path == std::string::npos ? query : path);
    return base + "/" + name + (query == std::string::npos ? "" : url.substr(query));
}

void create_once(const std::string& name) {
    static std::mutex mutex;
    static std::set<std::string> created;
    std::lock_guard lock(mutex);
    if (created.count(name))
        return;
    auto server = store::Database::open({store::Dialect::Postgresql, server_url()});
    auto exists = server->prepare("SELECT 1 FROM pg_database WHERE datname = ?");
    exists.bind(1, name);
    if (!exists.step())
        server->exec("CREATE DATABASE " + name);
    created.insert(name);
}

} // namespace

bool testing_postgresql() {
    return server_url() != nullptr;
}

store::DatabaseUrl test_database(const std::filesystem::path& data_dir) {
    if (!testing_postgresql())
        return store::DatabaseUrl::sqlite_in(data_dir);
    auto name = database_name(data_dir);
    create_once(name);
    return {store::Dialect::Postgresql, with_database(server_url(), name)};
}

std::vector<std::string> database_arguments(const std::filesystem::path& data_dir) {
    if (!testing_postgresql())
        return {};
    return {"--database", test_database(data_dir).target};
}

} // namespace zenlark::fixture

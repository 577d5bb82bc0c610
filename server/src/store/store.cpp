#include "store/store.hpp"

#include "store/file_modes.hpp"
#include "store/migrations.hpp"

namespace zenlark::store {

namespace {
DatabaseUrl in_private_dir(const std::filesystem::path& data_dir) {
    prepare_private_dir(data_dir);
    return DatabaseUrl::sqlite_in(data_dir);
}
} // namespace

Store::Store(const std::filesystem::path& data_dir) : Store(in_private_dir(data_dir)) {}

Store::Store(const DatabaseUrl& url) : m_url(url) {
    if (url.dialect == Dialect::Sqlite) {
        // SQLite gives the -wal and -shm files the mode of the database file.
        make_private_file(url.target);
        restrict_existing_file(url.target + "-wal");
        restrict_existing_file(url.target + "-shm");
    }
    auto db = Database::open(url);
    migrate(*db);
    m_idle.push_back(std::move(db));
    if (url.dialect == Dialect::Postgresql)
        m_shared_holds = std::make_unique<SharedHolds>(*this, m_reservations);
}

Store::Lease::Lease(Store& owner) : store(owner) {
    {
        std::lock_guard lock(store.m_mutex);
        if (!store.m_idle.empty()) {
            db = std::move(store.m_idle.back());
            store.m_idle.pop_back();
            return;
        }
    }
    db = Database::open(store.m_url);
}

Store::Lease::~Lease() {
    std::lock_guard lock(store.m_mutex);
    // Keep a handful of connections warm; more than the worker count is waste.
    if (store.m_idle.size() < 8)
        store.m_idle.push_back(std::move(db));
}

} // namespace zenlark::store

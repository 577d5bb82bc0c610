#include "store/store.hpp"

#include "store/file_modes.hpp"
#include "store/migrations.hpp"

namespace zenlark::store {

Store::Store(const std::filesystem::path& data_dir) : m_path(database_path(data_dir).string()) {
    prepare_private_dir(data_dir);
    // SQLite gives the -wal and -shm files the mode of the database file.
    make_private_file(m_path);
    restrict_existing_file(m_path + "-wal");
    restrict_existing_file(m_path + "-shm");
    auto db = std::make_unique<Database>(m_path);
    migrate(*db);
    m_idle.push_back(std::move(db));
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
    db = std::make_unique<Database>(store.m_path);
}

Store::Lease::~Lease() {
    std::lock_guard lock(store.m_mutex);
    // Keep a handful of connections warm; more than the worker count is waste.
    if (store.m_idle.size() < 8)
        store.m_idle.push_back(std::move(db));
}

} // namespace zenlark::store

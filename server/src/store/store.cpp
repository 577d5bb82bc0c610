#include "store/store.hpp"

#include "store/migrations.hpp"

namespace zenlark::store {

Store::Store(const std::filesystem::path& data_dir) : m_path(database_path(data_dir).string()) {
    std::filesystem::create_directories(data_dir);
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

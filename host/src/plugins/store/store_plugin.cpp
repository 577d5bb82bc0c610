/*
 * Routes the three "plugin:store" commands to one SettingsStore, opened lazily from settings.db in
 * the data directory. attach must run before any request, because store() opens m_file and only
 * attach sets that path. Each handler answers at once with the store's own result.
 */
#include "plugins/store/store_plugin.hpp"

#include "app/context.hpp"
#include "bridge/reply.hpp"
#include "bridge/router.hpp"

namespace zenlark {

using nlohmann::json;

Result<SettingsStore*> StorePlugin::store() {
    // A failed open is not remembered. m_store stays empty, so the next request tries the file
    // again. After shutdown() resets m_store, a later request would reopen the file as well.
    if (!m_store) {
        auto opened = SettingsStore::open(m_file);
        if (!opened)
            return Error{opened.error()};
        m_store = std::move(opened).value();
    }
    return m_store.get();
}

void StorePlugin::attach(HostServices& services) {
    m_file = services.context.options.data_dir / "settings.db";
    auto& router = services.router;

    router.add("plugin:store|load", answer_now([this](const Request&) -> Result<json> {
                   auto db = store();
                   if (!db)
                       return Error{db.error()};
                   return to_answer(db.value()->load());
               }));
    router.add("plugin:store|set", answer_now([this](const Request& request) -> Result<json> {
                   auto key = request.args.text("key");
                   auto value = request.args.text("value");
                   auto db = store();
                   if (auto const error = first_error(key, value, db))
                       return *error;
                   return to_answer(db.value()->set(key.value(), value.value()));
               }));
    router.add("plugin:store|remove", answer_now([this](const Request& request) -> Result<json> {
                   auto key = request.args.text("key");
                   auto db = store();
                   if (auto const error = first_error(key, db))
                       return *error;
                   return to_answer(db.value()->remove(key.value()));
               }));
}

} // namespace zenlark

#include "plugins/store/store_plugin.hpp"

#include "app/context.hpp"
#include "bridge/router.hpp"

namespace zenlark {

using nlohmann::json;

Result<SettingsStore*> StorePlugin::store() {
    if (!m_store) {
        auto opened = SettingsStore::open(m_file);
        if (!opened)
            return Error{opened.error()};
        m_store = std::move(opened).value();
    }
    return m_store.get();
}

static Result<std::string> text_argument(const json& args, const char* name) {
    auto const value = args.find(name);
    if (value == args.end() || !value->is_string())
        return Error{std::string(name) + " must be a text"};
    return value->get<std::string>();
}

void StorePlugin::attach(HostServices& services) {
    m_file = services.context.options.data_dir / "settings.db";
    auto& router = services.router;

    router.add("plugin:store|load", [this](const Request&, Reply reply) {
        auto db = store();
        if (!db)
            return reply(Error{db.error()});
        auto values = db.value()->load();
        if (!values)
            return reply(Error{values.error()});
        reply(json(values.value()));
    });
    router.add("plugin:store|set", [this](const Request& request, Reply reply) {
        auto key = text_argument(request.args, "key");
        auto value = text_argument(request.args, "value");
        if (!key || !value)
            return reply(Error{!key ? key.error() : value.error()});
        auto db = store();
        if (!db)
            return reply(Error{db.error()});
        auto const written = db.value()->set(key.value(), value.value());
        reply(written ? Result<json>(json(nullptr)) : Result<json>(Error{written.error()}));
    });
    router.add("plugin:store|remove", [this](const Request& request, Reply reply) {
        auto key = text_argument(request.args, "key");
        if (!key)
            return reply(Error{key.error()});
        auto db = store();
        if (!db)
            return reply(Error{db.error()});
        auto const removed = db.value()->remove(key.value());
        reply(removed ? Result<json>(json(nullptr)) : Result<json>(Error{removed.error()}));
    });
}

} // namespace zenlark

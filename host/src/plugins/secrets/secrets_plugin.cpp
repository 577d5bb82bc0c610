#include "plugins/secrets/secrets_plugin.hpp"

#include <cstdio>

#include "bridge/router.hpp"

namespace zenlark {

using nlohmann::json;

Result<std::optional<std::string>> MemorySecretBackend::get(const std::string& name) {
    std::lock_guard lock(m_mutex);
    auto const found = m_values.find(name);
    if (found == m_values.end())
        return std::optional<std::string>();
    return std::optional(found->second);
}

Result<> MemorySecretBackend::set(const std::string& name, const std::string& value) {
    std::lock_guard lock(m_mutex);
    m_values[name] = value;
    return success();
}

Result<> MemorySecretBackend::remove(const std::string& name) {
    std::lock_guard lock(m_mutex);
    m_values.erase(name);
    return success();
}

SecretBackend& SecretsPlugin::backend() {
    if (!m_backend) {
        m_backend = m_connect ? m_connect() : nullptr;
        if (!m_backend) {
            std::fprintf(stderr, "[secrets] no secret service answered; secrets are kept in "
                                 "memory for this run only\n");
            m_backend = std::make_unique<MemorySecretBackend>();
        }
    }
    return *m_backend;
}

static Result<std::string> name_argument(const json& args) {
    auto const name = args.find("name");
    if (name == args.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
        return Error{"name must be a non-empty text"};
    return name->get<std::string>();
}

void SecretsPlugin::attach(HostServices& services) {
    auto& main_thread = services.main_thread;
    auto answer = [&main_thread](Reply reply, Result<json> result) {
        main_thread.post([reply = std::move(reply), result = std::move(result)]() mutable {
            reply(std::move(result));
        });
    };

    services.router.add("plugin:secrets|get", [this, answer](const Request& request, Reply reply) {
        auto name = name_argument(request.args);
        if (!name)
            return reply(Error{name.error()});
        m_worker.post([this, answer, reply, name = name.value()] {
            auto value = backend().get(name);
            if (!value)
                return answer(reply, Error{value.error()});
            answer(reply, value.value() ? json(*value.value()) : json(nullptr));
        });
    });
    services.router.add("plugin:secrets|set", [this, answer](const Request& request, Reply reply) {
        auto name = name_argument(request.args);
        if (!name)
            return reply(Error{name.error()});
        auto const value = request.args.find("value");
        if (value == request.args.end() || !value->is_string())
            return reply(Error{"value must be a text"});
        m_worker.post(
            [this, answer, reply, name = name.value(), secret = value->get<std::string>()] {
                auto const stored = backend().set(name, secret);
                answer(reply,
                       stored ? Result<json>(json(nullptr)) : Result<json>(Error{stored.error()}));
            });
    });
    services.router.add("plugin:secrets|delete",
                        [this, answer](const Request& request, Reply reply) {
                            auto name = name_argument(request.args);
                            if (!name)
                                return reply(Error{name.error()});
                            m_worker.post([this, answer, reply, name = name.value()] {
                                auto const removed = backend().remove(name);
                                answer(reply, removed ? Result<json>(json(nullptr))
                                                      : Result<json>(Error{removed.error()}));
                            });
                        });
}

} // namespace zenlark

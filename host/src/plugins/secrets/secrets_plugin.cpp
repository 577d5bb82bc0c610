/*
 * Serves the secrets requests from a backend chosen on first use. Each handler checks the name on
 * the calling thread and answers a bad request at once. The backend call then runs on the serial
 * worker, and answer_from_worker delivers the result on the main thread. When the connect function
 * gives no backend, a mutex-guarded map takes its place for the run, and "storage" reports that
 * choice.
 */
#include "plugins/secrets/secrets_plugin.hpp"

#include <cstdio>

#include "bridge/reply.hpp"
#include "bridge/router.hpp"

namespace zenlark {

using nlohmann::json;

// A missing name is an empty optional, not an error, so the document can tell "not stored" apart
// from a failing service.
Result<std::optional<std::string>> MemorySecretBackend::get(const std::string& name) {
    std::lock_guard lock(m_mutex);
    auto const found = m_values.find(name);
    if (found == m_values.end())
        return std::optional<std::string>();
    return std::optional(found->second);
}

Result<> MemorySecretBackend::set(const std::string& name, const std::string& value) {
    std::lock_guard lock(m_mutex);
    // Replaces any value already stored under the name.
    m_values[name] = value;
    return success();
}

Result<> MemorySecretBackend::remove(const std::string& name) {
    std::lock_guard lock(m_mutex);
    // Erasing a name that is not stored still succeeds.
    m_values.erase(name);
    return success();
}

// Only the worker calls this, so m_backend and m_in_memory need no lock. After the first call
// m_backend is never null, so the connection is tried at most once per run. An empty `m_connect`
// goes straight to the in-memory map.
SecretBackend& SecretsPlugin::backend() {
    if (!m_backend) {
        m_backend = m_connect ? m_connect() : nullptr;
        if (!m_backend) {
            std::fprintf(stderr, "[secrets] no secret service answered; secrets are kept in "
                                 "memory for this run only\n");
            m_backend = std::make_unique<MemorySecretBackend>();
            m_in_memory = true;
        }
    }
    return *m_backend;
}

// Errors from reading "name" pass through unchanged. A name that is present but empty, such as "",
// is turned into its own error.
static Result<std::string> secret_name(const Args& args) {
    auto name = args.text("name");
    if (name && name.value().empty())
        return Error{"name must be a non-empty text"};
    return name;
}

void SecretsPlugin::attach(HostServices& services) {
    auto& main_thread = services.main_thread;
    auto& router = services.router;
    // The document reads the API key before its first render; reaching the
    // secret service (bus, session, probe lookup) now overlaps the web
    // process's start instead of holding that read up.
    m_worker.post([this] { backend(); });

    // The name is copied into the worker task by value because `request` does not outlive this
    // handler.
    router.add("plugin:secrets|get", [this, &main_thread](const Request& request, Reply reply) {
        auto name = secret_name(request.args);
        if (!name)
            return reply(Error{name.error()});
        answer_from_worker(m_worker, main_thread, std::move(reply),
                           [this, name = name.value()] { return to_answer(backend().get(name)); });
    });
    router.add("plugin:secrets|set", [this, &main_thread](const Request& request, Reply reply) {
        auto name = secret_name(request.args);
        auto value = request.args.text("value");
        // Both arguments are read before either is checked, so `first_error` reports the first
        // failure among the name and the value.
        if (auto const error = first_error(name, value))
            return reply(*error);
        answer_from_worker(m_worker, main_thread, std::move(reply),
                           [this, name = name.value(), secret = value.value()] {
                               return to_answer(backend().set(name, secret));
                           });
    });
    router.add("plugin:secrets|storage", [this, &main_thread](const Request&, Reply reply) {
        // `backend()` is called only to settle `m_in_memory`, because this may be the first
        // request to reach the worker.
        answer_from_worker(m_worker, main_thread, std::move(reply), [this]() -> Result<json> {
            backend();
            return json(m_in_memory ? "memory" : "keyring");
        });
    });
    router.add("plugin:secrets|delete", [this, &main_thread](const Request& request, Reply reply) {
        auto name = secret_name(request.args);
        if (!name)
            return reply(Error{name.error()});
        answer_from_worker(m_worker, main_thread, std::move(reply), [this, name = name.value()] {
            return to_answer(backend().remove(name));
        });
    });
}

} // namespace zenlark

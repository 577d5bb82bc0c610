#pragma once

#include <functional>
#include <memory>

#include "platform/host.hpp"
#include "plugins/secrets/secret_backend.hpp"
#include "util/serial_worker.hpp"

namespace zenlark {

// The "secrets" namespace: get, set and delete by name, and "storage": where
// secrets are kept this run ("keyring", or "memory" when no secret service
// answered, so the document can say they will not survive a restart). The secret
// service may block (D-Bus, an unlock prompt), so requests run in order on one
// worker thread and are answered on the main thread; the worker connects as soon
// as the plug-in is attached.
class SecretsPlugin final : public Plugin {
  public:
    using Connect = std::function<std::unique_ptr<SecretBackend>()>;
    explicit SecretsPlugin(Connect connect) : m_connect(std::move(connect)) {}
    ~SecretsPlugin() override { shutdown(); }

    void attach(HostServices& services) override;
    void shutdown() override { m_worker.stop(); }

  private:
    SecretBackend& backend(); // worker thread

    Connect m_connect;
    std::unique_ptr<SecretBackend> m_backend;
    bool m_in_memory = false;
    SerialWorker m_worker;
};

} // namespace zenlark

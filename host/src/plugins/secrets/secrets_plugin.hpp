#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/host.hpp"
#include "plugins/secrets/secret_backend.hpp"

namespace zenlark {

// The "secrets" namespace: get, set and delete by name. The secret service may
// block (D-Bus, an unlock prompt), so requests run in order on one worker thread
// and are answered on the main thread.
class SecretsPlugin final : public Plugin {
  public:
    using Connect = std::function<std::unique_ptr<SecretBackend>()>;
    explicit SecretsPlugin(Connect connect = connect_system_secret_backend)
        : m_connect(std::move(connect)) {}
    ~SecretsPlugin() override { shutdown(); }

    void attach(HostServices& services) override;
    void shutdown() override;

  private:
    void enqueue(std::function<void()> job);
    SecretBackend& backend(); // worker thread

    Connect m_connect;
    std::unique_ptr<SecretBackend> m_backend;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace zenlark

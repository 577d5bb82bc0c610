#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bridge/channel.hpp"
#include "platform/host.hpp"
#include "plugins/updater/update_logic.hpp"
#include "util/serial_worker.hpp"

namespace zenlark {

struct HttpResponse {
    int status = 0;
    std::string body;
};

// Blocking GET; call off the main thread. `progress` gets (content length or 0, chunk size).
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    virtual Result<HttpResponse>
    get(const std::string& url, const std::function<void(std::size_t, std::size_t)>& progress) = 0;
};

// Defined by the platform layer.
std::unique_ptr<HttpClient> make_http_client();

// check, download, install and download_and_install. Nothing downloaded is kept,
// let alone installed, unless its Ed25519 signature matches the configured key.
class UpdaterPlugin final : public Plugin {
  public:
    using MakeClient = std::function<std::unique_ptr<HttpClient>()>;
    explicit UpdaterPlugin(MakeClient make_client) : m_make_client(std::move(make_client)) {}
    ~UpdaterPlugin() override { m_worker.stop(); }

    void attach(HostServices& services) override;
    void shutdown() override { m_worker.stop(); }

  private:
    // Worker thread only.
    HttpClient& client();
    Result<nlohmann::json> check();
    Result<> download(std::uint64_t rid, const std::shared_ptr<Channel>& events);
    Result<> install(std::uint64_t rid);

    MakeClient m_make_client;
    std::unique_ptr<HttpClient> m_client;
    UpdateConfig m_config;
    std::uint64_t m_next_rid = 1;
    std::map<std::uint64_t, UpdateManifest> m_offers;
    std::map<std::uint64_t, std::string> m_verified_packages;
    SerialWorker m_worker;
};

} // namespace zenlark

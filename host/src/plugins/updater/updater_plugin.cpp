#include "plugins/updater/updater_plugin.hpp"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "app/context.hpp"
#include "bridge/router.hpp"

namespace zenlark {

using nlohmann::json;

static std::string machine_arch() {
    utsname name{};
    if (uname(&name) != 0)
        return "unknown";
    std::string arch = name.machine;
    return arch == "arm64" ? "aarch64" : arch;
}

HttpClient& UpdaterPlugin::client() {
    if (!m_client)
        m_client = m_make_client();
    return *m_client;
}

Result<json> UpdaterPlugin::check() {
    if (m_config.update_host.empty())
        return Error{"no update host is configured"};
    auto const response = client().get(manifest_url(m_config), {});
    if (!response)
        return Error{"update check failed: " + response.error()};
    if (response.value().status == 204)
        return json(nullptr);
    if (response.value().status != 200)
        return Error{"update check failed: HTTP " + std::to_string(response.value().status)};
    auto manifest = parse_manifest(response.value().body);
    if (!manifest)
        return Error{manifest.error()};
    if (compare_versions(manifest.value().version, m_config.current_version) <= 0)
        return json(nullptr);
    std::uint64_t const rid = m_next_rid++;
    json const offer = {
        {"rid", rid},
        {"available", true},
        {"version", manifest.value().version},
        {"currentVersion", m_config.current_version},
        {"date", manifest.value().date.empty() ? json(nullptr) : json(manifest.value().date)},
        {"body", manifest.value().body}};
    m_offers.emplace(rid, std::move(manifest).value());
    return offer;
}

Result<> UpdaterPlugin::download(std::uint64_t rid, const std::shared_ptr<Channel>& events) {
    auto const offer = m_offers.find(rid);
    if (offer == m_offers.end())
        return Error{"no update with this id; check for updates first"};
    bool started = false;
    auto const response =
        client().get(offer->second.url, [&events, &started](std::size_t total, std::size_t chunk) {
            if (!events)
                return;
            if (!started) {
                events->send({{"event", "Started"},
                              {"data", {{"contentLength", total ? json(total) : json(nullptr)}}}});
                started = true;
            }
            events->send({{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
        });
    if (!response)
        return Error{"update download failed: " + response.error()};
    if (response.value().status != 200)
        return Error{"update download failed: HTTP " + std::to_string(response.value().status)};
    auto verified =
        verify_signature(response.value().body, offer->second.signature, m_config.public_key);
    if (!verified)
        return verified;
    m_verified_packages[rid] = response.value().body;
    if (events) {
        events->send({{"event", "Finished"}});
        events->end();
    }
    return success();
}

// The package is a new executable: written beside the running one, then renamed over
// it, so a failure half-way leaves the installed program untouched.
Result<> UpdaterPlugin::install(std::uint64_t rid) {
    auto const package = m_verified_packages.find(rid);
    if (package == m_verified_packages.end())
        return Error{"download and verify the update before installing it"};
    std::error_code error;
    auto const executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return Error{"cannot find the installed program: " + error.message()};
    auto const staged = executable.string() + ".update";
    {
        std::ofstream out(staged, std::ios::binary | std::ios::trunc);
        out.write(package->second.data(), static_cast<std::streamsize>(package->second.size()));
        out.flush();
        if (!out)
            return Error{"cannot write " + staged};
    }
    chmod(staged.c_str(), 0755);
    std::filesystem::rename(staged, executable, error);
    if (error) {
        std::filesystem::remove(staged);
        return Error{"cannot replace the installed program: " + error.message()};
    }
    m_verified_packages.erase(package);
    return success();
}

void UpdaterPlugin::attach(HostServices& services) {
    auto const& options = services.context.options;
    m_config =
        UpdateConfig{options.update_host, options.update_public_key,
                     std::string(services.context.identity.version), "linux", machine_arch()};
    auto& main_thread = services.main_thread;
    auto answer = [&main_thread](Reply reply, Result<json> result) {
        main_thread.post([reply = std::move(reply), result = std::move(result)]() mutable {
            reply(std::move(result));
        });
    };
    auto done = [](const Result<>& result) -> Result<json> {
        if (!result)
            return Error{result.error()};
        return json(nullptr);
    };
    auto& router = services.router;
    router.add("plugin:updater|check", [this, answer](const Request&, Reply reply) {
        m_worker.post([this, answer, reply] { answer(reply, check()); });
    });
    router.add("plugin:updater|download",
               [this, answer, done](const Request& request, Reply reply) {
                   auto const rid = request.args.at("rid").get<std::uint64_t>();
                   auto events = request.channel("onEvent");
                   auto channel = events ? events.value() : nullptr;
                   m_worker.post([this, answer, done, reply, rid, channel] {
                       answer(reply, done(download(rid, channel)));
                   });
               });
    router.add("plugin:updater|install", [this, answer, done](const Request& request, Reply reply) {
        auto const rid = request.args.at("rid").get<std::uint64_t>();
        m_worker.post([this, answer, done, reply, rid] { answer(reply, done(install(rid))); });
    });
    router.add("plugin:updater|download_and_install",
               [this, answer, done](const Request& request, Reply reply) {
                   auto const rid = request.args.at("rid").get<std::uint64_t>();
                   auto events = request.channel("onEvent");
                   auto channel = events ? events.value() : nullptr;
                   m_worker.post([this, answer, done, reply, rid, channel] {
                       auto const downloaded = download(rid, channel);
                       answer(reply, done(downloaded ? install(rid) : downloaded));
                   });
               });
}

} // namespace zenlark

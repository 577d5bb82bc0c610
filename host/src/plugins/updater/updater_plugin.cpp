/*
 * Serves the updater commands by running each on m_worker and answering from there. check fetches
 * and parses the manifest and, if it is newer than the running version, files it in m_offers under
 * a new rid. download fetches that offer's package, verifies its signature and keeps the bytes in
 * m_verified_packages. install writes those bytes over the running executable, so a rid must come
 * from check and pass download before install accepts it.
 */
#include "plugins/updater/updater_plugin.hpp"

#include <filesystem>
#include <fstream>

#include "app/context.hpp"
#include "bridge/reply.hpp"
#include "bridge/router.hpp"
#include "platform/system_info.hpp"

namespace zenlark {

using nlohmann::json;

HttpClient& UpdaterPlugin::client() {
    // The client is made on first use, from check or download, so the factory runs on the worker
    // rather than during attach.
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
    // A 204 means the host has no update for this target. It is answered as null, the same as a
    // version that is not newer.
    if (response.value().status == 204)
        return json(nullptr);
    if (response.value().status != 200)
        return Error{"update check failed: HTTP " + std::to_string(response.value().status)};
    auto manifest = parse_manifest(response.value().body);
    if (!manifest)
        return Error{manifest.error()};
    // Only a strictly newer version is offered; equal or older ones return null.
    if (compare_versions(manifest.value().version, m_config.current_version) <= 0)
        return json(nullptr);
    // Ids start at 1 and only increase. download looks up the offer by this id to get its url and
    // signature.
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
    // A package that fails verification is not stored, so install will refuse its rid.
    if (!verified)
        return verified;
    m_verified_packages[rid] = response.value().body;
    // Finished and end are sent only on success; on any failure the error goes back in the reply
    // instead.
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
    auto const executable = running_executable();
    if (!executable)
        return Error{executable.error()};
    auto const staged = executable.value().string() + ".update";
    {
        // Opened with trunc, so a leftover .update file from an earlier attempt is overwritten
        // rather than appended to.
        std::ofstream out(staged, std::ios::binary | std::ios::trunc);
        out.write(package->second.data(), static_cast<std::streamsize>(package->second.size()));
        out.flush();
        if (!out)
            return Error{"cannot write " + staged};
    }
    using std::filesystem::perms;
    std::error_code error;
    // Sets mode rwxr-xr-x, so the renamed file can be run.
    std::filesystem::permissions(staged,
                                 perms::owner_all | perms::group_read | perms::group_exec |
                                     perms::others_read | perms::others_exec,
                                 error);
    std::filesystem::rename(staged, executable.value(), error);
    // On failure the staged copy is deleted, so no stray .update file is left beside the program.
    if (error) {
        std::filesystem::remove(staged);
        return Error{"cannot replace the installed program: " + error.message()};
    }
    // Dropping the bytes means a second install of the same rid needs a new download.
    m_verified_packages.erase(package);
    return success();
}

// Reads the update id of a download or install request.
static Result<std::uint64_t> update_id(const Args& args) {
    auto const rid = args.integer("rid");
    if (!rid)
        return Error{rid.error()};
    // Negative ids are refused before the cast, which would turn them into huge unsigned values.
    if (rid.value() < 0)
        return Error{"rid must not be negative"};
    return static_cast<std::uint64_t>(rid.value());
}

void UpdaterPlugin::attach(HostServices& services) {
    auto const& options = services.context.options;
    m_config =
        UpdateConfig{options.update_host, options.update_public_key,
                     std::string(services.context.identity.version), os_target(), machine_arch()};
    auto& main_thread = services.main_thread;
    auto& router = services.router;
    // Each handler reads its arguments on the calling thread and answers argument errors at once.
    // The rest is passed to m_worker, where check, download and install run.
    router.add("plugin:updater|check", [this, &main_thread](const Request&, Reply reply) {
        answer_from_worker(m_worker, main_thread, std::move(reply), [this] { return check(); });
    });
    router.add("plugin:updater|download",
               [this, &main_thread](const Request& request, Reply reply) {
                   auto const rid = update_id(request.args);
                   if (!rid)
                       return reply(Error{rid.error()});
                   auto events = request.channel("onEvent");
                   // Without an onEvent channel the download still runs but sends no events.
                   auto channel = events ? events.value() : nullptr;
                   answer_from_worker(m_worker, main_thread, std::move(reply),
                                      [this, rid = rid.value(), channel] {
                                          return to_answer(download(rid, channel));
                                      });
               });
    router.add("plugin:updater|install", [this, &main_thread](const Request& request, Reply reply) {
        auto const rid = update_id(request.args);
        if (!rid)
            return reply(Error{rid.error()});
        answer_from_worker(m_worker, main_thread, std::move(reply),
                           [this, rid = rid.value()] { return to_answer(install(rid)); });
    });
    router.add("plugin:updater|download_and_install",
               [this, &main_thread](const Request& request, Reply reply) {
                   auto const rid = update_id(request.args);
                   if (!rid)
                       return reply(Error{rid.error()});
                   auto events = request.channel("onEvent");
                   auto channel = events ? events.value() : nullptr;
                   answer_from_worker(m_worker, main_thread, std::move(reply),
                                      [this, rid = rid.value(), channel] {
                                          auto const downloaded = download(rid, channel);
                                          // install runs only after a successful download;
                                          // otherwise the download's error is the answer.
                                          return to_answer(downloaded ? install(rid) : downloaded);
                                      });
               });
}

} // namespace zenlark

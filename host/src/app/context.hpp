#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/identity.hpp"
#include "assets/asset_table.hpp"
#include "bridge/permissions.hpp"

namespace zenlark {

struct HostOptions {
    bool automation = false;
    std::string dev_url;     // empty: serve the embedded document
    std::string gateway_url; // handed to the document as its default Gateway
    std::filesystem::path data_dir;
    std::string update_host;
    std::string update_public_key;
};

// Reads the command line and environment once at start-up.
HostOptions read_host_options(int argc, char** argv);

// Everything fixed at build time, put together once before the window opens.
struct Context {
    AppIdentity identity;
    WindowConfig window;
    PermissionSet permissions;
    AssetTable assets;
    HostOptions options;
    std::string start_url;
    std::string trusted_origin;
    std::string_view bridge_script;
};

// Throws on a broken build artefact (permission data that does not parse).
std::unique_ptr<Context> build_context(HostOptions options);

std::string origin_of(std::string_view url);

} // namespace zenlark

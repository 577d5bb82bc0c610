/*
 * Gathers start-up settings and assembles the Context used by the rest of the host.
 * read_host_options scans the command line, then reads environment variables, each falling back to
 * a compile-time default. build_context takes those options, parses the permission set from the
 * generated command data and wraps the embedded document in an AssetTable. It then picks the start
 * URL and trusted origin. A non-empty dev_url, honoured only in a development build, replaces the
 * embedded document.
 */
#include "app/context.hpp"

#include <cstdlib>
#include <cstring>

#include "platform/system_info.hpp"

#ifndef ZENLARK_DEFAULT_GATEWAY_URL
// Each default can be set when compiling, and the matching environment variable overrides it at
// run time.
#define ZENLARK_DEFAULT_GATEWAY_URL "http://127.0.0.1:8787"
#endif
#ifndef ZENLARK_DEFAULT_DEV_URL
#define ZENLARK_DEFAULT_DEV_URL ""
#endif
// Only a debug build may load its document from elsewhere: the bridge and the
// developer tools would otherwise serve whatever address the environment names.
#ifdef ZENLARK_DEVELOPMENT_BUILD
constexpr bool development_build = true;
#else
constexpr bool development_build = false;
#endif
#ifndef ZENLARK_DEFAULT_UPDATE_HOST
#define ZENLARK_DEFAULT_UPDATE_HOST ""
#endif
#ifndef ZENLARK_DEFAULT_UPDATE_PUBLIC_KEY
#define ZENLARK_DEFAULT_UPDATE_PUBLIC_KEY "REPLACE-WITH-THE-RELEASE-PUBLIC-KEY"
#endif

namespace zenlark {

// Generated at build time from commands.json, the interface's dist folder
// and the bridge script.
std::string_view bridge_commands_json();
std::span<const EmbeddedFile> embedded_document();
std::string_view bridge_script();

// An empty variable counts as unset, so setting it to "" restores the default.
static std::string env_or(const char* name, std::string_view fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string(fallback);
}

// A non-empty ZENLARK_DATA_DIR wins over the platform's user data directory.
static std::filesystem::path default_data_dir() {
    if (const char* dir = std::getenv("ZENLARK_DATA_DIR"); dir && *dir)
        return dir;
    return user_data_dir();
}

HostOptions read_host_options(int argc, char** argv) {
    HostOptions options;
    // Only --automation is recognised, and any other argument is ignored.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0)
            options.automation = true;
    }
    // Outside a development build dev_url stays empty, so build_context serves the embedded
    // document.
    if (development_build)
        options.dev_url = env_or("ZENLARK_DEV_URL", ZENLARK_DEFAULT_DEV_URL);
    options.gateway_url = env_or("ZENLARK_GATEWAY_URL", ZENLARK_DEFAULT_GATEWAY_URL);
    options.data_dir = default_data_dir();
    options.update_host = env_or("ZENLARK_UPDATE_HOST", ZENLARK_DEFAULT_UPDATE_HOST);
    options.update_public_key =
        env_or("ZENLARK_UPDATE_PUBLIC_KEY", ZENLARK_DEFAULT_UPDATE_PUBLIC_KEY);
    return options;
}

std::string origin_of(std::string_view url) {
    auto const scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos)
        return {};
    auto const authority_end = url.find_first_of("/?#", scheme_end + 3);
    return std::string(url.substr(0, authority_end));
}

std::unique_ptr<Context> build_context(HostOptions options) {
    // NOLINTNEXTLINE(modernize-make-unique): make_unique cannot forward designated initializers
    auto context = std::unique_ptr<Context>(new Context{
        .identity = {},
        .window = {},
        .permissions = parse_permission_set(bridge_commands_json()),
        .assets = AssetTable(embedded_document()),
        .options = std::move(options),
        .start_url = {},
        .trusted_origin = {},
        .bridge_script = bridge_script(),
    });
    if (context->options.dev_url.empty()) {
        context->start_url = "zenlark://app/" + std::string(context->window.document);
        context->trusted_origin = "zenlark://app";
    } else {
        context->start_url = context->options.dev_url;
        // Only the scheme and authority of the development address are trusted, not its path.
        context->trusted_origin = origin_of(context->options.dev_url);
    }
    return context;
}

} // namespace zenlark

#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zenlark {

enum class ProviderKind { OpenAi, Anthropic };

struct Provider {
    std::string name;
    ProviderKind kind = ProviderKind::OpenAi;
    std::string base_url; // e.g. http://127.0.0.1:11434/v1 or https://api.anthropic.com
    std::string api_key;  // never logged
};

struct ModelRoute {
    std::string model;          // exact id, or a prefix ending in '*'
    std::string provider;       // a key of Settings::providers
    std::string upstream_model; // empty: forward the id unchanged
};

struct Price {
    double prompt_per_1k = 0;
    double completion_per_1k = 0;
};

// Where approved output goes out by e-mail: an SMTP submission relay.
struct MailRelay {
    std::string host;
    std::string port = "25";
    std::string from; // the envelope and header sender
};

// What <data>/settings.json holds, merged with the environment.
struct Settings {
    std::optional<std::string> admin_password_hash;
    std::string public_url; // empty: derived from the request's Host
    std::map<std::string, Provider> providers;
    std::vector<ModelRoute> routes;
    std::map<std::string, Price> pricing;
    std::string device_tenant = "default";
    // Runs (assistants, automations) carried out at once; more wait queued.
    size_t run_workers = 2;
    // How long a manual run's request waits for the outcome before it is
    // answered with status "running" (the run goes on and is recorded).
    size_t run_reply_wait_seconds = 120;
    // How long a Gateway's claim on a run it is running lasts unless renewed
    // (every third of it); a run whose Gateway died is interrupted once its
    // lease lapses, by any Gateway on the database.
    size_t run_lease_seconds = 30;
    // Completion tokens held against the budget for a request that sets no
    // max_tokens; the hold is settled to the real figure when the reply ends.
    size_t reserve_completion_tokens = 4096;
    // Client connections open at once, in all and from one address; more are
    // closed as they arrive. The total is also kept within the open-file limit.
    size_t max_connections = 10000;
    size_t max_connections_per_client = 2000;
    // Mail intake: the domain after "@" in every receiving address, the
    // largest message accepted (SIZE and DATA), the SMTP sessions open at
    // once, and how long one command (or the whole DATA) may take.
    std::string inbox_domain = "inbox.localhost";
    size_t inbox_max_message_bytes = 25 * 1024 * 1024;
    size_t smtp_max_sessions = 64;
    size_t smtp_command_timeout_seconds = 300;
    // Signing secrets of webhook delivery channels, by channel id: from the
    // file's channel_secrets (a text, or {"env": NAME}) and, over those,
    // ZENLARK_CHANNEL_SECRET_<ID> (id upper-cased, other than A-Z0-9 as "_").
    std::map<std::string, std::string> channel_secrets;
    std::optional<MailRelay> mail_relay;
    // Network MCP servers: whether a connector may reach loopback, private
    // and link-local addresses (a tenant member names the URL, so off by
    // default), and how long one request to such a server may take.
    bool mcp_allow_private_addresses = false;
    size_t mcp_timeout_seconds = 30;
    // The 32-byte key that seals connector keys at rest: ZENLARK_SECRET_KEY,
    // else the file's secret_key (base64, or {"env": NAME}); none: connector
    // keys cannot be stored.
    std::optional<std::string> secret_key;
};

// The signing secret of a webhook channel, looked up when it is used so that
// an environment variable set for the id holds.
std::optional<std::string> channel_secret(const Settings& settings, const std::string& channel_id);

struct ResolvedRoute {
    const Provider* provider;
    std::string upstream_model;
};

// Most specific route first: an exact id, then the longest matching prefix,
// then the provider named "default" (ZENLARK_UPSTREAM_URL).
std::optional<ResolvedRoute> resolve_route(const Settings& settings, const std::string& model);
double estimate_cost(const Settings& settings, const std::string& model, int64_t prompt_tokens,
                     int64_t completion_tokens);

struct SettingsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// <data dir>/settings.json, or the file ZENLARK_SETTINGS_FILE names (the
// Debian package keeps it under /etc/zenlark-gateway/).
std::filesystem::path settings_path(const std::filesystem::path& data_dir);
// Reads the settings file (a missing file is an empty one) and adds the
// "default" provider from ZENLARK_UPSTREAM_URL / ZENLARK_UPSTREAM_KEY.
// Provider keys come from environment variables named in the file, so no
// secret has to sit in it. Throws SettingsError naming the bad member.
Settings load_settings(const std::filesystem::path& data_dir);
// Rewrites the settings file with the admin password hash replaced.
void store_admin_password_hash(const std::filesystem::path& data_dir, const std::string& hash);

struct ServeOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 8787;
    std::filesystem::path data_dir;
    std::optional<std::filesystem::path> ui_dir;
    size_t body_limit = 8 * 1024 * 1024;
    size_t header_limit = 16 * 1024;
    // Threads serving connections, one I/O context each; 0: one per core.
    size_t io_threads = 0;
    // Where the SMTP intake listens; none: no mail intake.
    std::optional<std::string> smtp_host;
    uint16_t smtp_port = 0;
};

std::filesystem::path default_data_dir();

} // namespace zenlark

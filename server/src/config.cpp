/*
 * Builds the Settings from a JSON file and from environment variables, and answers route and price
 * lookups against them. load_settings reads the file through a size-bounded reader. Each member
 * then goes through helpers that treat an absent or null member as unset, and throw SettingsError
 * naming the member's path on a wrong type or range. store_admin_password_hash rewrites the same
 * file through a temporary copy.
 */
#include "config.hpp"

#include "store/file_modes.hpp"
#include "util/base64.hpp"
#include "util/json.hpp"
#include "util/secret_box.hpp"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

namespace zenlark {

namespace {
// An unset variable and one set to empty text both give an empty result, so callers cannot tell
// them apart.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

const nlohmann::json& member(const nlohmann::json& object, const char* name,
                             nlohmann::json::value_t type, const std::string& where) {
    // Returned by reference for absent or null members; callers test is_null() to see that nothing
    // was given.
    static const nlohmann::json none;
    auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return none;
    if (it->type() != type)
        throw SettingsError(where + "." + name + " has the wrong type");
    return *it;
}

std::string text_member(const nlohmann::json& object, const char* name, const std::string& where) {
    const auto& value = member(object, name, nlohmann::json::value_t::string, where);
    // An explicit empty string reads the same as an absent member.
    return value.is_null() ? std::string{} : value.get<std::string>();
}

// A settings file is a few kilobytes; the bound keeps a wrong path (a log,
// a database) from being read whole before it is refused.
constexpr std::streamsize max_settings_bytes = 1024 * 1024;

nlohmann::json read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened, a missing one included, reads as an empty object, so every
    // setting keeps its default.
    if (!in)
        return nlohmann::json::object();
    // One byte past the bound is read, so a file of exactly 1 MiB is accepted and any longer one
    // is detected without reading all of it.
    std::string text(static_cast<size_t>(max_settings_bytes) + 1, '\0');
    in.read(text.data(), max_settings_bytes + 1);
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > static_cast<size_t>(max_settings_bytes))
        throw SettingsError(path.string() + " is larger than 1 MiB");
    auto parsed = util::parse_json(text);
    auto* object = std::get_if<nlohmann::json>(&parsed);
    // Unparsable text and valid JSON that is not an object, such as an array, are both refused.
    if (!object || !object->is_object())
        throw SettingsError(path.string() + " is not a JSON object");
    return std::move(*object);
}

// A whole number from 1 to `most`, when the member is there.
void read_whole_number(const nlohmann::json& file, const char* name, size_t most, size_t& out) {
    auto it = file.find(name);
    if (it == file.end())
        return;
    // is_number_unsigned rejects negative and fractional values as well as text. An absent member
    // leaves `out` at its default.
    if (!it->is_number_unsigned() || *it < 1 || *it > most)
        throw SettingsError(std::string("settings.") + name + " must be a whole number from 1 to " +
                            std::to_string(most));
    out = it->get<size_t>();
}

double number_member(const nlohmann::json& object, const char* name, const std::string& where) {
    auto it = object.find(name);
    // An absent rate counts as 0, so a price may give only one of its two rates. Integers and
    // floats pass; only negatives are refused.
    if (it == object.end())
        return 0;
    if (!it->is_number() || it->get<double>() < 0)
        throw SettingsError(where + "." + name + " must be a non-negative number");
    return it->get<double>();
}
// A text, or {"env": NAME} for the value of that environment variable.
std::string text_or_env(const nlohmann::json& value, const std::string& where) {
    if (value.is_string())
        return value.get<std::string>();
    // An unset variable gives empty text here, not an error; callers decide what empty means.
    if (value.is_object() && value.contains("env") && value["env"].is_string())
        return env(value["env"].get<std::string>().c_str());
    throw SettingsError(where + R"( must be a text or {"env": NAME})");
}

void read_channel_secrets(const nlohmann::json& file, std::map<std::string, std::string>& out) {
    const std::string where = "settings.channel_secrets";
    const auto& secrets =
        member(file, "channel_secrets", nlohmann::json::value_t::object, "settings");
    if (secrets.is_null())
        return;
    for (const auto& [id, value] : secrets.items())
        out[id] = text_or_env(value, where + "." + id);
}

void read_secret_key(const nlohmann::json& file, std::optional<std::string>& out) {
    std::string where = "settings.secret_key";
    // The environment variable wins over the file. `where` follows the source, so the error names
    // the setting that held the bad value.
    std::string text = env("ZENLARK_SECRET_KEY");
    if (!text.empty())
        where = "ZENLARK_SECRET_KEY";
    else if (auto it = file.find("secret_key"); it != file.end() && !it->is_null())
        text = text_or_env(*it, where);
    if (text.empty())
        return;
    auto key = util::base64_decode(text);
    // Text that is not base64, or that decodes to any length other than util::secret_key_bytes, is
    // refused.
    if (!key || key->size() != util::secret_key_bytes)
        throw SettingsError(where + " must be base64 of 32 bytes (for example the output of "
                                    "`openssl rand -base64 32`)");
    out = std::move(*key);
}

void read_mail_relay(const nlohmann::json& file, std::optional<MailRelay>& out) {
    const std::string where = "settings.mail_relay";
    const auto& relay = member(file, "mail_relay", nlohmann::json::value_t::object, "settings");
    if (relay.is_null())
        return;
    MailRelay read;
    read.host = text_member(relay, "host", where);
    if (read.host.empty())
        throw SettingsError(where + ".host is required");
    if (auto it = relay.find("port"); it != relay.end()) {
        // The port must be an unsigned whole number from 1 to 65535. It is stored as text, and
        // when the member is absent the default "25" stays.
        if (!it->is_number_unsigned() || *it < 1 || *it > 65535)
            throw SettingsError(where + ".port must be a port number");
        read.port = std::to_string(it->get<unsigned>());
    }
    read.from = text_member(relay, "from", where);
    if (read.from.empty())
        throw SettingsError(where + ".from is required");
    out = read;
}
} // namespace

std::optional<std::string> channel_secret(const Settings& settings, const std::string& channel_id) {
    std::string variable = "ZENLARK_CHANNEL_SECRET_";
    // Maps the id to a variable name: "ops-alerts" gives ZENLARK_CHANNEL_SECRET_OPS_ALERTS, and
    // "ops_alerts" maps to that same name.
    for (unsigned char c : channel_id)
        variable.push_back(std::isalnum(c) ? static_cast<char>(std::toupper(c)) : '_');
    // A non-empty variable wins over the file's entry.
    if (auto value = env(variable.c_str()); !value.empty())
        return value;
    auto it = settings.channel_secrets.find(channel_id);
    // An entry of empty text counts as no secret, the same as an absent entry.
    if (it == settings.channel_secrets.end() || it->second.empty())
        return std::nullopt;
    return it->second;
}

std::filesystem::path settings_path(const std::filesystem::path& data_dir) {
    if (auto file = env("ZENLARK_SETTINGS_FILE"); !file.empty())
        return file;
    return data_dir / "settings.json";
}

Settings load_settings(const std::filesystem::path& data_dir) {
    Settings settings;
    auto file = read_file(settings_path(data_dir));
    const std::string root = "settings";

    if (auto hash = text_member(file, "admin_password_hash", root); !hash.empty())
        settings.admin_password_hash = hash;
    // Refused even when its value is null or empty, because contains() only tests for the key.
    if (file.contains("admin_password"))
        throw SettingsError("settings.admin_password is not accepted: store a hash with "
                            "`zenlark-gateway admin set-password --data DIR`");
    settings.public_url = text_member(file, "public_url", root);
    while (!settings.public_url.empty() && settings.public_url.back() == '/')
        settings.public_url.pop_back();
    if (auto tenant = text_member(file, "device_tenant", root); !tenant.empty())
        settings.device_tenant = tenant;
    // Each limit keeps its default when absent. The third argument is its largest allowed value,
    // so run_workers must be from 1 to 64.
    read_whole_number(file, "run_workers", 64, settings.run_workers);
    read_whole_number(file, "run_reply_wait_seconds", 3600, settings.run_reply_wait_seconds);
    read_whole_number(file, "run_lease_seconds", 3600, settings.run_lease_seconds);
    read_whole_number(file, "reserve_completion_tokens", 1000000,
                      settings.reserve_completion_tokens);
    read_whole_number(file, "max_connections", 1000000, settings.max_connections);
    read_whole_number(file, "max_connections_per_client", 1000000,
                      settings.max_connections_per_client);
    if (auto domain = text_member(file, "inbox_domain", root); !domain.empty())
        settings.inbox_domain = domain;
    read_whole_number(file, "inbox_max_message_bytes", size_t{1} << 30,
                      settings.inbox_max_message_bytes);
    read_whole_number(file, "smtp_max_sessions", 100000, settings.smtp_max_sessions);
    read_whole_number(file, "smtp_command_timeout_seconds", 3600,
                      settings.smtp_command_timeout_seconds);

    read_whole_number(file, "mcp_timeout_seconds", 3600, settings.mcp_timeout_seconds);
    if (const auto& allow =
            member(file, "mcp_allow_private_addresses", nlohmann::json::value_t::boolean, root);
        !allow.is_null())
        settings.mcp_allow_private_addresses = allow.get<bool>();

    read_channel_secrets(file, settings.channel_secrets);
    read_mail_relay(file, settings.mail_relay);
    read_secret_key(file, settings.secret_key);

    // Set before the file's providers are read, so a provider the file names "default" replaces
    // this one, and routes may name either.
    if (auto url = env("ZENLARK_UPSTREAM_URL"); !url.empty())
        settings.providers["default"] =
            Provider{"default", ProviderKind::OpenAi, url, env("ZENLARK_UPSTREAM_KEY")};

    const auto& providers = member(file, "providers", nlohmann::json::value_t::object, root);
    if (!providers.is_null()) {
        for (const auto& [name, value] : providers.items()) {
            std::string where = "settings.providers." + name;
            if (!value.is_object())
                throw SettingsError(where + " must be an object");
            Provider provider;
            provider.name = name;
            auto kind = text_member(value, "kind", where);
            if (kind.empty() || kind == "openai")
                provider.kind = ProviderKind::OpenAi;
            else if (kind == "anthropic")
                provider.kind = ProviderKind::Anthropic;
            else
                throw SettingsError(where + ".kind must be \"openai\" or \"anthropic\"");
            provider.base_url = text_member(value, "base_url", where);
            // Only Anthropic has a default base URL. An OpenAI provider without one stays empty
            // and so fails the scheme check below.
            if (provider.base_url.empty())
                provider.base_url = provider.kind == ProviderKind::Anthropic
                                        ? "https://api.anthropic.com"
                                        : std::string{};
            if (provider.base_url.rfind("http://", 0) != 0 &&
                provider.base_url.rfind("https://", 0) != 0)
                throw SettingsError(where + ".base_url must start with http:// or https://");
            // Refused whenever the key is present, whatever its value, so no key is read from the
            // file.
            if (value.contains("api_key"))
                throw SettingsError(where + ".api_key is not accepted: name an environment "
                                            "variable in api_key_env instead");
            if (auto variable = text_member(value, "api_key_env", where); !variable.empty())
                provider.api_key = env(variable.c_str());
            settings.providers[name] = provider;
        }
    }

    // Routes are read after providers, so each route's provider can be checked against every
    // configured one, including "default" from the environment.
    const auto& routes = member(file, "routes", nlohmann::json::value_t::array, root);
    for (size_t i = 0; !routes.is_null() && i < routes.size(); ++i) {
        std::string where = "settings.routes[" + std::to_string(i) + "]";
        const auto& value = routes[i];
        if (!value.is_object())
            throw SettingsError(where + " must be an object");
        ModelRoute route{text_member(value, "model", where), text_member(value, "provider", where),
                         text_member(value, "upstream_model", where)};
        // This check keeps every stored pattern non-empty, which resolve_route relies on when it
        // reads route.model.back().
        if (route.model.empty())
            throw SettingsError(where + ".model is required");
        if (!settings.providers.contains(route.provider))
            throw SettingsError(where + ".provider names no configured provider");
        settings.routes.push_back(route);
    }

    const auto& pricing = member(file, "pricing", nlohmann::json::value_t::object, root);
    if (!pricing.is_null()) {
        for (const auto& [model, value] : pricing.items()) {
            std::string where = "settings.pricing." + model;
            if (!value.is_object())
                throw SettingsError(where + " must be an object");
            settings.pricing[model] = Price{number_member(value, "prompt_per_1k", where),
                                            number_member(value, "completion_per_1k", where)};
        }
    }
    return settings;
}

void store_admin_password_hash(const std::filesystem::path& data_dir, const std::string& hash) {
    store::prepare_private_dir(data_dir);
    // Reading first keeps every other member of the file. A file over 1 MiB, or one that is not an
    // object, throws here and is left untouched.
    auto file = read_file(settings_path(data_dir));
    file["admin_password_hash"] = hash;
    auto temporary = settings_path(data_dir).string() + ".tmp";
    // The temporary file is prepared by store::make_private_file before the stream opens and
    // truncates it.
    store::make_private_file(temporary);
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << file.dump(2) << '\n';
        if (!out)
            throw SettingsError("cannot write " + temporary);
    }
    // The temporary file is in the same directory, and the rename swaps it in for the settings
    // file in one step. A reader therefore sees the old file or the new one, never a half-written
    // one.
    std::filesystem::rename(temporary, settings_path(data_dir));
}

namespace {
bool route_matches(const std::string& pattern, const std::string& model) {
    // A trailing '*' matches any model starting with the rest: "gpt-4*" matches "gpt-4o" and
    // "gpt-4" but not "gpt-", and a lone "*" matches every model.
    if (!pattern.empty() && pattern.back() == '*')
        return model.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == model;
}
} // namespace

std::optional<ResolvedRoute> resolve_route(const Settings& settings, const std::string& model) {
    const ModelRoute* best = nullptr;
    for (const auto& route : settings.routes) {
        if (!route_matches(route.model, model))
            continue;
        bool exact = route.model.back() != '*';
        // The first exact match ends the search at once and beats any prefix.
        if (exact) {
            best = &route;
            break;
        }
        // Among prefixes the longest wins, and on equal length the earlier route: for "gpt-4o",
        // "gpt-4*" (6 characters) beats "gpt-*" (5).
        if (!best || route.model.size() > best->model.size())
            best = &route;
    }
    if (best) {
        const auto& provider = settings.providers.at(best->provider);
        // The pointer refers into settings.providers and stays valid while `settings` lives and
        // that provider is not erased.
        return ResolvedRoute{&provider,
                             best->upstream_model.empty() ? model : best->upstream_model};
    }
    // When no route matches, the "default" provider gets the model id unchanged.
    if (auto it = settings.providers.find("default"); it != settings.providers.end())
        return ResolvedRoute{&it->second, model};
    return std::nullopt;
}

double estimate_cost(const Settings& settings, const std::string& model, int64_t prompt_tokens,
                     int64_t completion_tokens) {
    auto it = settings.pricing.find(model);
    // Prices are looked up by the id as given; an unpriced model costs 0.
    if (it == settings.pricing.end())
        return 0;
    // For example, 1500 prompt tokens at 0.5 per 1k plus 200 completion tokens at 1.5 per 1k give
    // 0.75 + 0.3 = 1.05.
    return static_cast<double>(prompt_tokens) / 1000.0 * it->second.prompt_per_1k +
           static_cast<double>(completion_tokens) / 1000.0 * it->second.completion_per_1k;
}

std::filesystem::path default_data_dir() {
    if (auto xdg = env("XDG_DATA_HOME"); !xdg.empty())
        return std::filesystem::path(xdg) / "zenlark-gateway";
    // When neither XDG_DATA_HOME nor HOME is set, the result is the relative path
    // .local/share/zenlark-gateway.
    return std::filesystem::path(env("HOME")) / ".local/share/zenlark-gateway";
}

} // namespace zenlark

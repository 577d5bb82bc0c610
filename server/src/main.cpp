#include "api/router.hpp"
#include "areas/approvals/gates.hpp"
#include "areas/assistants/email_trigger.hpp"
#include "areas/inbox/intake.hpp"
#include "areas/tenants/table.hpp"
#include "auth/accounts.hpp"
#include "config.hpp"
#include "http/server.hpp"
#include "mail/smtp_server.hpp"
#include "runner/run_queue.hpp"
#include "runner/scheduler.hpp"
#include "store/store.hpp"
#include "util/crypto.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

constexpr const char* usage_text =
    "usage:\n"
    "  zenlark-gateway serve [--listen HOST:PORT] [--data DIR] [--database URL] [--ui DIR]\n"
    "                        [--smtp HOST:PORT] [--inbox-domain DOMAIN] [--io-threads N]\n"
    "                        (N: default one per core)\n"
    "  zenlark-gateway key create [--data DIR] [--database URL] [--tenant SLUG] [--email E]\n"
    "                             [--name N] [--role admin|member]   (default: admin for a\n"
    "                             tenant's first user)\n"
    "  zenlark-gateway key revoke [--data DIR] [--database URL] --prefix P   (P: the key's first\n"
    "                             12 characters)\n"
    "  URL: sqlite:PATH (default: DIR/gateway.db) or postgresql://USER:PASSWORD@HOST:PORT/DB,\n"
    "       also from ZENLARK_DATABASE_URL\n"
    "  zenlark-gateway admin set-password [--data DIR]   (reads the password from stdin)\n"
    "  zenlark-gateway routes   (prints the route table, one METHOD /path a line)\n";

struct Arguments {
    std::vector<std::string> words;
    std::map<std::string, std::string> options;
};

std::optional<Arguments> parse_arguments(int argc, char** argv) {
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word.rfind("--", 0) == 0) {
            auto eq = word.find('=');
            if (eq != std::string::npos) {
                args.options[word.substr(2, eq - 2)] = word.substr(eq + 1);
            } else if (i + 1 < argc) {
                args.options[word.substr(2)] = argv[++i];
            } else {
                std::cerr << "missing value for " << word << "\n";
                return std::nullopt;
            }
        } else {
            args.words.push_back(word);
        }
    }
    return args;
}

bool check_options(const Arguments& args, std::initializer_list<std::string> allowed) {
    for (const auto& [name, _] : args.options) {
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            std::cerr << "unknown option --" << name << "\n" << usage_text;
            return false;
        }
    }
    return true;
}

std::filesystem::path data_dir(const Arguments& args) {
    auto it = args.options.find("data");
    return it == args.options.end() ? zenlark::default_data_dir()
                                    : std::filesystem::path(it->second);
}

// --database, else ZENLARK_DATABASE_URL, else the data folder's SQLite file.
// Null (with the reason on stderr) when the URL cannot be used.
std::unique_ptr<zenlark::store::Store> open_store(const Arguments& args) {
    std::string text;
    if (auto it = args.options.find("database"); it != args.options.end())
        text = it->second;
    else if (const char* env = std::getenv("ZENLARK_DATABASE_URL"); env && *env)
        text = env;
    if (text.empty())
        return std::make_unique<zenlark::store::Store>(data_dir(args));
    auto parsed = zenlark::store::parse_database_url(text);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "--database: " << *error << "\n";
        return nullptr;
    }
    return std::make_unique<zenlark::store::Store>(std::get<zenlark::store::DatabaseUrl>(parsed));
}

bool parse_endpoint(const char* option, const std::string& text, std::string& host,
                    uint16_t& port) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos) {
        std::cerr << option << " expects HOST:PORT\n";
        return false;
    }
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[')
        host = host.substr(1, host.size() - 2);
    try {
        int number = std::stoi(text.substr(colon + 1));
        if (number < 0 || number > 65535)
            throw std::out_of_range("port");
        port = static_cast<uint16_t>(number);
    } catch (const std::exception&) {
        std::cerr << option << ": invalid port\n";
        return false;
    }
    return true;
}

bool parse_io_threads(const std::string& text, size_t& threads) {
    try {
        size_t used = 0;
        int number = std::stoi(text, &used);
        if (used != text.size() || number < 1 || number > 256)
            throw std::out_of_range("io-threads");
        threads = static_cast<size_t>(number);
    } catch (const std::exception&) {
        std::cerr << "--io-threads expects a number from 1 to 256\n";
        return false;
    }
    return true;
}

// The mail intake, when --smtp asks for one; started before the HTTP server
// so that a port already taken fails the start.
std::unique_ptr<zenlark::mail::SmtpServer>
start_mail_intake(const zenlark::ServeOptions& options, const zenlark::Settings& settings,
                  zenlark::areas::inbox::Intake& intake) {
    if (!options.smtp_host)
        return nullptr;
    auto server = std::make_unique<zenlark::mail::SmtpServer>(
        zenlark::mail::SmtpLimits{settings.inbox_domain, settings.inbox_max_message_bytes,
                                  settings.smtp_max_sessions,
                                  std::chrono::seconds(settings.smtp_command_timeout_seconds)},
        intake.handlers());
    auto bound = server->start(*options.smtp_host, options.smtp_port);
    if (auto* failure = std::get_if<std::string>(&bound))
        throw std::runtime_error(*failure);
    std::cerr << "mail intake on smtp://" << *options.smtp_host << ":" << std::get<uint16_t>(bound)
              << " for addresses @" << settings.inbox_domain << std::endl;
    return server;
}

int serve(const Arguments& args) {
    if (!check_options(args,
                       {"listen", "data", "database", "ui", "smtp", "inbox-domain", "io-threads"}))
        return 2;
    zenlark::ServeOptions options;
    options.data_dir = data_dir(args);
    if (auto it = args.options.find("listen"); it != args.options.end()) {
        if (!parse_endpoint("--listen", it->second, options.host, options.port))
            return 2;
    }
    if (auto it = args.options.find("smtp"); it != args.options.end()) {
        options.smtp_host.emplace();
        if (!parse_endpoint("--smtp", it->second, *options.smtp_host, options.smtp_port))
            return 2;
    }
    if (auto it = args.options.find("io-threads"); it != args.options.end()) {
        if (!parse_io_threads(it->second, options.io_threads))
            return 2;
    }
    if (auto it = args.options.find("ui"); it != args.options.end()) {
        if (!std::filesystem::is_regular_file(std::filesystem::path(it->second) / "index.html")) {
            std::cerr << "--ui: " << it->second << " has no index.html\n";
            return 2;
        }
        options.ui_dir = it->second;
    }
    auto settings = zenlark::load_settings(options.data_dir);
    if (auto it = args.options.find("inbox-domain"); it != args.options.end())
        settings.inbox_domain = it->second;
    auto opened = open_store(args);
    if (!opened)
        return 2;
    auto& store = *opened;
    // A client that vanishes mid-write must not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    zenlark::runner::RunQueue runs(store, settings, zenlark::runner::standard_run_kinds(),
                                   settings.run_workers);
    runs.on_output(zenlark::areas::approvals::gate_opener());
    runs.start();
    zenlark::areas::inbox::Intake intake(store, settings.inbox_domain);
    intake.on_delivered(zenlark::areas::assistants::email_trigger(store, runs));
    auto mail_intake = start_mail_intake(options, settings, intake);
    zenlark::http::Server server(options, settings, store, runs);
    zenlark::runner::Scheduler scheduler(store, runs);
    scheduler.start();
    auto code = server.run();
    scheduler.stop();
    if (mail_intake)
        mail_intake->stop();
    // Before the server goes: finishing runs post their replies to its executor.
    runs.stop();
    return code;
}

// A running Gateway stops taking the key within the life of its key cache.
int revoke_key(const Arguments& args) {
    if (!check_options(args, {"data", "database", "prefix"}))
        return 2;
    auto prefix = args.options.find("prefix");
    if (prefix == args.options.end() || prefix->second.size() != 12) {
        std::cerr << "--prefix expects the key's first 12 characters\n";
        return 2;
    }
    auto store = open_store(args);
    if (!store)
        return 2;
    auto revoked = store->write([&](zenlark::store::Database& db) {
        return zenlark::auth::revoke_api_keys(db, prefix->second);
    });
    std::cout << "Revoked " << revoked << " key(s) starting " << prefix->second << std::endl;
    return revoked > 0 ? 0 : 1;
}

int create_key(const Arguments& args) {
    if (!check_options(args, {"data", "database", "tenant", "email", "name", "role"}))
        return 2;
    auto option = [&](const char* name, const char* fallback) {
        auto it = args.options.find(name);
        return it == args.options.end() ? std::string(fallback) : it->second;
    };
    auto tenant_slug = option("tenant", "default");
    auto email = option("email", "admin@localhost");
    auto name = option("name", "");
    std::optional<zenlark::auth::Role> role;
    if (args.options.count("role")) {
        role = zenlark::auth::parse_role(option("role", ""));
        if (!role) {
            std::cerr << "--role expects admin or member\n";
            return 2;
        }
    }
    auto store = open_store(args);
    if (!store)
        return 2;
    auto key = store->write([&](zenlark::store::Database& db) {
        auto tenant_id = zenlark::areas::tenants::ensure_tenant(db, tenant_slug);
        auto user = zenlark::auth::ensure_user(db, tenant_id, email, name,
                                               zenlark::auth::ExistingUser::Rename);
        if (role)
            zenlark::auth::set_role(db, tenant_id, user.id, *role);
        return zenlark::auth::create_api_key(db, tenant_id, user.id);
    });
    std::cout << "Created an API key for " << email << " in tenant " << tenant_slug
              << ". It is shown only once:\n"
              << key << std::endl;
    return 0;
}

int set_admin_password(const Arguments& args) {
    if (!check_options(args, {"data"}))
        return 2;
    bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::cerr << "Administrator password: ";
        tcgetattr(STDIN_FILENO, &saved);
        termios hidden = saved;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &hidden);
    }
    std::string password;
    std::getline(std::cin, password);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << "\n";
    }
    if (password.size() < 8) {
        std::cerr << "the password must have at least 8 characters\n";
        return 2;
    }
    zenlark::store_admin_password_hash(data_dir(args), zenlark::util::hash_password(password));
    std::cerr << "stored the password hash in " << zenlark::settings_path(data_dir(args)).string()
              << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    auto args = parse_arguments(argc, argv);
    if (!args)
        return 2;
    const auto& words = args->words;
    try {
        if (words.size() == 1 && words[0] == "serve")
            return serve(*args);
        if (words.size() == 2 && words[0] == "key" && words[1] == "create")
            return create_key(*args);
        if (words.size() == 2 && words[0] == "key" && words[1] == "revoke")
            return revoke_key(*args);
        if (words.size() == 1 && words[0] == "routes" && check_options(*args, {})) {
            for (const auto& line : zenlark::api::make_router().table())
                std::cout << line << "\n";
            return 0;
        }
        if (words.size() == 2 && words[0] == "admin" && words[1] == "set-password")
            return set_admin_password(*args);
    } catch (const std::exception& error) {
        std::cerr << "zenlark-gateway: " << error.what() << std::endl;
        return 1;
    }
    std::cerr << usage_text;
    return 2;
}

#include "plugins/shell/shell_plugin.hpp"

#include "bridge/router.hpp"

namespace zenlark {

std::string_view open_links_script();

using nlohmann::json;

Result<SpawnRequest> parse_spawn_request(const json& args) {
    SpawnRequest request;
    request.program = args.at("program").get<std::string>();
    if (auto const list = args.find("args"); list != args.end() && !list->is_null()) {
        if (!list->is_array())
            return Error{"args must be a list of texts"};
        for (auto const& arg : *list) {
            if (!arg.is_string())
                return Error{"args must be a list of texts"};
            request.args.push_back(arg.get<std::string>());
        }
    }
    auto const options = args.find("options");
    if (options == args.end() || options->is_null())
        return request;
    if (!options->is_object())
        return Error{"options must be an object"};
    if (auto const env = options->find("env"); env != options->end() && !env->is_null()) {
        if (!env->is_object())
            return Error{"options.env must map names to texts"};
        for (auto const& [name, value] : env->items()) {
            if (!value.is_string() || name.empty() || name.find('=') != std::string::npos)
                return Error{"options.env must map names to texts"};
            request.env[name] = value.get<std::string>();
        }
    }
    if (auto const cwd = options->find("cwd"); cwd != options->end() && cwd->is_string())
        request.cwd = cwd->get<std::string>();
    return request;
}

static json exit_payload(std::optional<int> code, std::optional<int> signal) {
    return {{"code", code ? json(*code) : json(nullptr)},
            {"signal", signal ? json(*signal) : json(nullptr)}};
}

// A pid can be reused once its child is reaped, so only the entry of that very
// child is removed.
void ShellPlugin::forget(pid_t pid, const ChildProcess* child) {
    auto const entry = m_children.find(pid);
    if (entry != m_children.end() && entry->second.get() == child)
        m_children.erase(entry);
}

void ShellPlugin::adopt(std::unique_ptr<ChildProcess> child) {
    pid_t const pid = child->pid();
    m_children.erase(pid); // a finished child whose removal has not run yet
    m_children.emplace(pid, std::move(child));
}

void ShellPlugin::attach(HostServices& services) {
    services.add_init_script(std::string(open_links_script()));
    auto& router = services.router;
    auto& main_thread = services.main_thread;
    auto& app = services.app;

    router.add("plugin:shell|spawn", [this, &main_thread](const Request& request, Reply reply) {
        auto channel = request.channel("onEvent");
        if (!channel) {
            reply(Error{channel.error()});
            return;
        }
        auto spawn = parse_spawn_request(request.args);
        if (!spawn) {
            reply(Error{spawn.error()});
            return;
        }
        if (!m_guard)
            m_guard = std::make_unique<ProcessGuard>();
        auto events_channel = channel.value();
        auto identity = std::make_shared<std::pair<pid_t, const ChildProcess*>>();
        ChildEvents events{
            [events_channel](std::string text) {
                events_channel->send({{"event", "Stdout"}, {"payload", std::move(text)}});
            },
            [events_channel](std::string text) {
                events_channel->send({{"event", "Stderr"}, {"payload", std::move(text)}});
            },
            [events_channel](std::string message) {
                events_channel->send({{"event", "Error"}, {"payload", std::move(message)}});
            },
            [this, events_channel, identity, &main_thread](std::optional<int> code,
                                                           std::optional<int> signal) {
                events_channel->send(
                    {{"event", "Terminated"}, {"payload", exit_payload(code, signal)}});
                events_channel->end();
                main_thread.post([this, identity] { forget(identity->first, identity->second); });
            },
        };
        auto child = ChildProcess::spawn(spawn.value(), std::move(events), m_guard.get());
        if (!child) {
            reply(Error{child.error()});
            return;
        }
        pid_t const pid = child.value()->pid();
        *identity = {pid, child.value().get()};
        adopt(std::move(child).value());
        reply(json(pid));
    });

    router.add("plugin:shell|stdin_write", [this](const Request& request, Reply reply) {
        auto const pid = request.args.at("pid").get<pid_t>();
        auto const& buffer = request.args.at("buffer");
        std::string bytes;
        if (buffer.is_string()) {
            bytes = buffer.get<std::string>();
        } else {
            for (auto const& byte : buffer)
                bytes.push_back(static_cast<char>(byte.get<std::uint8_t>()));
        }
        auto const child = m_children.find(pid);
        if (child == m_children.end()) {
            reply(Error{"no running child with pid " + std::to_string(pid)});
            return;
        }
        auto const written = child->second->write(std::move(bytes));
        if (!written) {
            reply(Error{written.error()});
            return;
        }
        reply(json(nullptr));
    });

    router.add("plugin:shell|kill", [this](const Request& request, Reply reply) {
        if (request.args.value("cmd", std::string("killChild")) != "killChild") {
            reply(Error{"unknown kill command"});
            return;
        }
        auto const pid = request.args.at("pid").get<pid_t>();
        auto const child = m_children.find(pid);
        if (child == m_children.end()) {
            reply(Error{"no running child with pid " + std::to_string(pid)});
            return;
        }
        child->second->terminate();
        reply(json(nullptr));
    });

    router.add("plugin:shell|execute", [this, &main_thread](const Request& request, Reply reply) {
        auto spawn = parse_spawn_request(request.args);
        if (!spawn) {
            reply(Error{spawn.error()});
            return;
        }
        if (!m_guard)
            m_guard = std::make_unique<ProcessGuard>();
        struct Output {
            std::string out, err;
        };
        auto output = std::make_shared<Output>();
        auto identity = std::make_shared<std::pair<pid_t, const ChildProcess*>>();
        ChildEvents events{
            [output](const std::string& text) { output->out += text; },
            [output](const std::string& text) { output->err += text; },
            [output](const std::string& message) { output->err += message; },
            [this, output, identity, reply, &main_thread](std::optional<int> code,
                                                          std::optional<int> signal) {
                main_thread.post([this, output, identity, reply, code, signal] {
                    json result = exit_payload(code, signal);
                    result["stdout"] = std::move(output->out);
                    result["stderr"] = std::move(output->err);
                    reply(std::move(result));
                    forget(identity->first, identity->second);
                });
            },
        };
        auto child = ChildProcess::spawn(spawn.value(), std::move(events), m_guard.get());
        if (!child) {
            reply(Error{child.error()});
            return;
        }
        *identity = {child.value()->pid(), child.value().get()};
        child.value()->close_input(); // nothing to send: the program sees end of input
        adopt(std::move(child).value());
    });

    router.add("plugin:shell|open", [&app](const Request& request, Reply reply) {
        auto const opened = app.open_external(request.args.at("path").get<std::string>());
        if (!opened)
            reply(Error{opened.error()});
        else
            reply(json(nullptr));
    });
}

void ShellPlugin::shutdown() {
    m_children.clear(); // each destructor ends its process group
    m_guard.reset();
}

} // namespace zenlark

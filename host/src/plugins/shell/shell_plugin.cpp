/*
 * Lets the document run programs. spawn streams each output chunk to an event channel. execute
 * collects all output and answers once when the child ends. stdin_write and kill act on a held
 * child found by pid, and open passes an address to the app. Children live in m_children, keyed by
 * pid and touched only on the main thread. Exit callbacks reach the map through main_thread.post.
 * Callbacks name their child by a (pid, pointer) pair, filled in after spawn, so a pid reused by a
 * newer child is never mistaken for it.
 */
#include "plugins/shell/shell_plugin.hpp"

#include "bridge/reply.hpp"
#include "bridge/router.hpp"

namespace zenlark {

// Its text is added as an init script in attach.
std::string_view open_links_script();

using nlohmann::json;

// "program" and "args" are required and "options" is optional. Without options the request keeps
// an empty env and cwd and Unbounded pacing.
Result<SpawnRequest> parse_spawn_request(const Args& args) {
    auto program = args.text("program");
    auto list = args.text_list("args");
    auto const options = args.optional_object("options");
    if (auto const error = first_error(program, list, options))
        return *error;
    SpawnRequest request{
        std::move(program).value(), std::move(list).value(), {}, {}, OutputPacing::Unbounded};
    if (!options.value())
        return request;
    auto env = options.value()->text_map("env");
    auto cwd = options.value()->text_or("cwd", "");
    if (auto const error = first_error(env, cwd))
        return *error;
    for (auto const& [name, value] : env.value()) {
        // An environment entry is written as NAME=VALUE, so an empty name or one containing '='
        // cannot be passed through. For example, {"A=B": "x"} is rejected.
        if (name.empty() || name.find('=') != std::string::npos)
            return Error{"options.env must map names to texts"};
    }
    request.env = std::move(env).value();
    request.cwd = std::move(cwd).value();
    return request;
}

// 16 × 1024 × 1024 = 16,777,216 bytes, counted over stdout and stderr together.
constexpr std::size_t execute_output_limit = 16 * 1024 * 1024;

// Filled on the child's reader thread; the main thread reads it once the
// child has ended.
struct CollectedOutput {
    std::string out, err;
    bool over_limit = false;

    // Keeps `text` while the output stays within the limit. Answers false
    // once, for the text that first passes it: the child is stopped then.
    bool keep(std::string& into, const std::string& text) {
        // Once over the limit, further text is dropped but true is returned, so the stop is
        // requested only once.
        if (over_limit)
            return true;
        // For example, with out at 10 MiB and err at 6 MiB, one more byte makes 16 MiB + 1, which
        // is over the limit. The text that crosses the limit is not kept, not even in part.
        if (out.size() + err.size() + text.size() > execute_output_limit) {
            over_limit = true;
            return false;
        }
        into += text;
        return true;
    }
};

// Each empty optional becomes JSON null. For example, (0, none) gives {"code":0,"signal":null}.
static json exit_payload(std::optional<int> code, std::optional<int> signal) {
    return {{"code", code ? json(*code) : json(nullptr)},
            {"signal", signal ? json(*signal) : json(nullptr)}};
}

// `m_make_launcher` is called without a check, so it must not be empty.
ProcessLauncher& ShellPlugin::launcher() {
    if (!m_launcher)
        m_launcher = m_make_launcher();
    return *m_launcher;
}

// A pid can be reused once its child is reaped, so only the entry of that very
// child is removed.
void ShellPlugin::forget(ProcessId pid, const ChildProcess* child) {
    auto const entry = m_children.find(pid);
    if (entry != m_children.end() && entry->second.get() == child)
        m_children.erase(entry);
}

ChildProcess* ShellPlugin::live_child(const std::pair<ProcessId, const ChildProcess*>& identity) {
    auto const entry = m_children.find(identity.first);
    return entry != m_children.end() && entry->second.get() == identity.second ? entry->second.get()
                                                                               : nullptr;
}

// Erasing first matters because emplace keeps an existing entry under the same pid. The older
// child's destructor runs here, and its queued forget later finds a different pointer and leaves
// the new entry alone.
void ShellPlugin::adopt(std::unique_ptr<ChildProcess> child) {
    ProcessId const pid = child->pid();
    m_children.erase(pid); // a finished child whose removal has not run yet
    m_children.emplace(pid, std::move(child));
}

// Looks up by pid alone, so a child that has ended but is not yet forgotten is still found.
Result<ChildProcess*> ShellPlugin::running_child(const Args& args) {
    auto const pid = args.integer("pid");
    if (!pid)
        return Error{pid.error()};
    auto const child = m_children.find(pid.value());
    if (child == m_children.end())
        return Error{"no running child with pid " + std::to_string(pid.value())};
    return child->second.get();
}

void ShellPlugin::attach(HostServices& services) {
    services.add_init_script(std::string(open_links_script()));
    auto& router = services.router;
    auto& main_thread = services.main_thread;
    auto& app = services.app;

    // The identity is shared and empty when the callbacks are built, because the child does not
    // exist yet. It is filled in just after spawn succeeds.
    router.add("plugin:shell|spawn", [this, &main_thread](const Request& request, Reply reply) {
        auto channel = request.channel("onEvent");
        auto spawn = parse_spawn_request(request.args);
        if (auto const error = first_error(channel, spawn))
            return reply(*error);
        auto events_channel = channel.value();
        auto identity = std::make_shared<std::pair<ProcessId, const ChildProcess*>>();
        // Output counts as in flight until the document has run its handler on it.
        auto forward = [this, events_channel, identity](const char* event, std::string text) {
            // The size is taken before `text` is moved into the message. The completion callback
            // reports that many bytes to the child if it is still held.
            std::size_t const bytes = text.size();
            events_channel->send({{"event", event}, {"payload", std::move(text)}},
                                 [this, identity, bytes] {
                                     if (auto* child = live_child(*identity))
                                         child->output_taken(bytes);
                                 });
        };
        ChildEvents events{
            [forward](std::string text) { forward("Stdout", std::move(text)); },
            [forward](std::string text) { forward("Stderr", std::move(text)); },
            [events_channel](std::string message) {
                events_channel->send({{"event", "Error"}, {"payload", std::move(message)}});
            },
            [this, events_channel, identity, &main_thread](std::optional<int> code,
                                                           std::optional<int> signal) {
                events_channel->send(
                    {{"event", "Terminated"}, {"payload", exit_payload(code, signal)}});
                // The channel ends after Terminated, so Terminated is the last event sent on it.
                events_channel->end();
                // m_children is main-thread only, so the removal is posted rather than done on the
                // callback's thread.
                main_thread.post([this, identity] { forget(identity->first, identity->second); });
            },
        };
        // Only spawn paces its output. execute keeps the Unbounded pacing from the parser and
        // enforces its own byte limit instead.
        spawn.value().pacing = OutputPacing::UntilTaken;
        auto child = launcher().spawn(spawn.value(), std::move(events));
        if (!child)
            return reply(Error{child.error()});
        // The pid is read before `adopt` takes ownership of the child.
        ProcessId const pid = child.value()->pid();
        *identity = {pid, child.value().get()};
        adopt(std::move(child).value());
        // The pid in the reply is what stdin_write and kill later pass as "pid".
        reply(json(pid));
    });

    router.add("plugin:shell|stdin_write", answer_now([this](const Request& request) {
                   auto child = running_child(request.args);
                   auto bytes = request.args.bytes("buffer");
                   if (auto const error = first_error(child, bytes))
                       return Result<json>(*error);
                   // write fails once the child's input is closed or the child has ended.
                   return to_answer(child.value()->write(std::move(bytes).value()));
               }));

    router.add("plugin:shell|kill", answer_now([this](const Request& request) {
                   // A missing "cmd" counts as "killChild"; any other command is refused.
                   auto const command = request.args.text_or("cmd", "killChild");
                   if (!command)
                       return Result<json>(Error{command.error()});
                   if (command.value() != "killChild")
                       return Result<json>(Error{"unknown kill command"});
                   auto child = running_child(request.args);
                   if (!child)
                       return Result<json>(Error{child.error()});
                   // terminate returns without waiting. The Terminated event follows on the
                   // channel when the child ends.
                   child.value()->terminate(default_grace_ms);
                   return Result<json>(json(nullptr));
               }));

    // `reply` is copied into the exit callback, so the answer comes only when the child ends,
    // unless spawn itself fails.
    router.add("plugin:shell|execute", [this, &main_thread](const Request& request, Reply reply) {
        auto spawn = parse_spawn_request(request.args);
        if (!spawn)
            return reply(Error{spawn.error()});
        auto output = std::make_shared<CollectedOutput>();
        auto identity = std::make_shared<std::pair<ProcessId, const ChildProcess*>>();
        // The whole output goes back in one reply, so a program that writes
        // without end is stopped at the limit rather than filling the host.
        auto collect = [this, output, identity, &main_thread](std::string& into,
                                                              const std::string& text) {
            if (output->keep(into, text))
                return;
            // The stop is posted to the main thread because the map may only be used there.
            // live_child skips a child that has already been forgotten.
            main_thread.post([this, identity] {
                if (auto* child = live_child(*identity))
                    child->terminate(default_grace_ms);
            });
        };
        // Error messages are added to stderr and count toward the same limit.
        ChildEvents events{
            [output, collect](const std::string& text) { collect(output->out, text); },
            [output, collect](const std::string& text) { collect(output->err, text); },
            [output, collect](const std::string& message) { collect(output->err, message); },
            [this, output, identity, reply, &main_thread](std::optional<int> code,
                                                          std::optional<int> signal) {
                main_thread.post([this, output, identity, reply, code, signal] {
                    // The child is forgotten before the reply, whether it stopped normally or at
                    // the limit.
                    forget(identity->first, identity->second);
                    // Over the limit, the document gets an error rather than partial output.
                    if (output->over_limit)
                        return reply(Error{"the program wrote more than " +
                                           std::to_string(execute_output_limit / (1024 * 1024)) +
                                           " MiB of output and was stopped; spawn it to read "
                                           "long output as it comes"});
                    json result = exit_payload(code, signal);
                    result["stdout"] = std::move(output->out);
                    result["stderr"] = std::move(output->err);
                    reply(std::move(result));
                });
            },
        };
        auto child = launcher().spawn(spawn.value(), std::move(events));
        if (!child)
            return reply(Error{child.error()});
        *identity = {child.value()->pid(), child.value().get()};
        // Without this, a program that reads its input would wait forever, since execute never
        // writes to it.
        child.value()->close_input(); // nothing to send: the program sees end of input
        adopt(std::move(child).value());
    });

    router.add("plugin:shell|open", answer_now([&app](const Request& request) {
                   auto const address = request.args.text("path");
                   if (!address)
                       return Result<json>(Error{address.error()});
                   // The address goes to the app unchanged.
                   return to_answer(app.open_external(address.value()));
               }));
}

void ShellPlugin::shutdown() {
    // The children are destroyed while the launcher that made them still exists, and only then is
    // the launcher released.
    m_children.clear(); // each destructor ends its process group
    m_launcher.reset();
}

} // namespace zenlark

// Holds the plug-ins to commands.json: the contract the document is tested against too.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "app/context.hpp"
#include "bridge/arg_schema.hpp"
#include "bridge/events.hpp"
#include "bridge/router.hpp"
#include "idle_host.hpp"
#include "plugins/plugin_list.hpp"

namespace zenlark {
// Returns the commands.json text. Its parsed form supplies the permission set, and the first test
// uses it to decide which commands count as implemented.
std::string_view bridge_commands_json();
}

using namespace zenlark;
using nlohmann::json;

namespace {

// Every plug-in attached to one router, as the GTK host attaches them, minus the window.
class AttachedHost : public ::testing::Test {
  protected:
    // Each run gets its own data directory, named from gtest's random seed, so plug-ins that keep
    // state such as the store start empty, and TearDown can delete it.
    void SetUp() override {
        m_data_dir = std::filesystem::temp_directory_path() /
                     ("zenlark-commands-test-" +
                      std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        m_context.options.data_dir = m_data_dir;
        // Bundles the context, router, main-thread queue, window, web views and app, plus a last
        // callback that does nothing. Every plug-in attaches against this and registers its
        // handlers on m_router.
        HostServices services{m_context,
                              m_router,
                              m_main_thread,
                              m_window,
                              m_webviews,
                              m_app,
                              [](const std::string&) {}};
        for (auto& plugin : m_plugins)
            plugin->attach(services);
    }
    // Plug-ins are shut down first; only then is the run's directory removed.
    void TearDown() override {
        for (auto& plugin : m_plugins)
            plugin->shutdown();
        std::filesystem::remove_all(m_data_dir);
    }

    // Sends one request as the "main" web view from the trusted origin and waits for its reply. A
    // handler may answer at once or later through a posted main-thread task. The loop therefore
    // drains queued tasks and sleeps 1 ms between polls, giving up after 2000 rounds, about two
    // seconds.
    Result<json> call(std::string command, json args) {
        std::optional<Result<json>> answer;
        m_router.dispatch(
            Request{std::move(command), std::move(args), {"main", "zenlark://app"}, nullptr},
            [&answer](Result<json> result) { answer = std::move(result); });
        for (int i = 0; i < 2000 && !answer; ++i) {
            m_main_thread.run_pending();
            if (!answer)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(answer.has_value());
        // When no reply came, the expectation above has already failed, and the caller receives
        // "no answer" as an ordinary error.
        return answer.value_or(Error{"no answer"});
    }

    // The permissions are parsed from the same JSON the tests compare against. The trusted origin
    // equals the sender origin that call() uses, so requests pass the origin check.
    Context m_context{.identity = {},
                      .window = {},
                      .permissions = parse_permission_set(bridge_commands_json()),
                      .assets = AssetTable({}),
                      .options = {},
                      .start_url = {},
                      .trusted_origin = "zenlark://app",
                      .bridge_script = {}};
    std::filesystem::path m_data_dir;
    // Declared after m_context, so it is built from already-initialized permissions and origin;
    // members initialize in declaration order.
    Router m_router{m_context.permissions, m_context.trusted_origin};
    QueuedMainThread m_main_thread;
    IdleWindow m_window;
    IdleWebviews m_webviews;
    IdleApp m_app;
    // Real child processes and an in-memory secret store; the updater never reaches the network
    // here.
    std::vector<std::unique_ptr<Plugin>> m_plugins =
        make_plugins({make_process_launcher, [] { return std::make_unique<MemorySecretBackend>(); },
                      [] { return std::unique_ptr<HttpClient>(); }});
};

} // namespace

// Every command that commands.json marks implemented must have a router handler, and no handler
// may exist for any other command.
TEST_F(AttachedHost, HandlesExactlyTheImplementedCommands) {
    std::set<std::string> implemented;
    for (auto const& [command, spec] : m_context.permissions.commands) {
        if (spec.implemented)
            implemented.insert(command);
    }
    auto const handled = m_router.handled_commands();
    EXPECT_EQ(std::set<std::string>(handled.begin(), handled.end()), implemented);
}

// The events in the permission set and host_events must be the same set, compared in both
// directions.
TEST_F(AttachedHost, SendsExactlyTheDeclaredEvents) {
    std::set<std::string> declared;
    for (auto const& [event, spec] : m_context.permissions.events)
        declared.insert(event);
    EXPECT_EQ(declared, std::set<std::string>(host_events.begin(), host_events.end()));
}

// Runs each case through the whole router path. Schema failures come back prefixed "invalid
// arguments for <command>:" and name the offending path, such as args[1] or options.env.PATH, so
// the handler never sees them. tray|new is refused as not available on this platform. Cases with
// an error but no prefix pass validation and are refused by the handler itself: an unknown window
// label, an empty secret name, or a pid with no running child.
TEST_F(AttachedHost, RefusesArgumentsOutsideTheSchemaBeforeTheHandlerRuns) {
    struct Case {
        const char* command;
        json args;
        const char* error; // empty: the call goes through
    };
    const Case cases[] = {
        {"plugin:shell|spawn",
         {{"program", "sh"}, {"args", {"-c", 1}}, {"onEvent", "__CHANNEL__:1"}},
         "invalid arguments for plugin:shell|spawn: args[1] must be a string"},
        {"plugin:shell|spawn",
         {{"program", "sh"}, {"options", {{"env", {{"PATH", 1}}}}}, {"onEvent", "__CHANNEL__:1"}},
         "invalid arguments for plugin:shell|spawn: options.env.PATH must be a string"},
        {"plugin:shell|spawn",
         {{"program", "sh"}},
         "invalid arguments for plugin:shell|spawn: missing onEvent"},
        {"plugin:shell|kill",
         {{"cmd", "killGroup"}, {"pid", 1}},
         "invalid arguments for plugin:shell|kill: cmd must be one of [\"killChild\"]"},
        {"plugin:shell|stdin_write",
         {{"pid", 1.5}, {"buffer", "x"}},
         "invalid arguments for plugin:shell|stdin_write: pid must be an integer"},
        {"plugin:shell|stdin_write",
         {{"pid", 1}, {"buffer", {{"a", 1}}}},
         "invalid arguments for plugin:shell|stdin_write: buffer must be a string or an array"},
        {"plugin:store|set",
         {{"key", 5}, {"value", "v"}},
         "invalid arguments for plugin:store|set: key must be a string"},
        {"plugin:secrets|get", json::object(),
         "invalid arguments for plugin:secrets|get: missing name"},
        {"plugin:window|set_title", json::object(),
         "invalid arguments for plugin:window|set_title: missing value"},
        {"plugin:webview|create_webview",
         {{"options", {{"label", "wv-1"}, {"url", "https://example.com"}, {"x", "10"}}}},
         "invalid arguments for plugin:webview|create_webview: options.x must be a number"},
        {"plugin:updater|install",
         {{"rid", "1"}},
         "invalid arguments for plugin:updater|install: rid must be an integer"},
        {"plugin:tray|new", json::object(), "plugin:tray|new is not available on this platform"},
        {"plugin:window|set_title", {{"value", "Renamed"}}, ""},
        {"plugin:window|is_maximized", {{"label", "main"}}, ""},
        {"plugin:window|is_maximized", {{"label", "other"}}, "window not found: other"},
        {"plugin:store|set", {{"key", "k"}, {"value", "v"}}, ""},
        {"plugin:secrets|get", {{"name", "absent"}}, ""},
        {"plugin:secrets|storage", json::object(), ""},
        {"plugin:secrets|get", {{"name", ""}}, "name must be a non-empty text"},
        {"plugin:shell|stdin_write",
         {{"pid", 1}, {"buffer", {300}}},
         "no running child with pid 1"},
    };
    for (auto const& c : cases) {
        auto const answer = call(c.command, c.args);
        // An empty C string marks a case that must succeed.
        if (*c.error == '\0') {
            EXPECT_TRUE(answer.ok()) << c.command << " " << c.args << ": " << answer.error();
        } else {
            ASSERT_FALSE(answer.ok()) << c.command << " " << c.args;
            EXPECT_EQ(answer.error(), c.error) << c.args;
        }
    }
    // Shows that the successful set_title case reached IdleWindow, so its handler really ran
    // rather than only passing the checks.
    EXPECT_EQ(m_window.title(), "Renamed");
}

// check_arg_schema must throw std::runtime_error for anything outside the accepted subset. That
// covers an unknown type name, an empty type list, minLength, a misspelled nested type, non-string
// required entries, items given as a string, and an empty enum. A type list together with a
// schema-valued additionalProperties is accepted.
TEST(ArgSchema, RefusesKeywordsOutsideTheSubset) {
    const json malformed[] = {
        {{"type", "text"}},
        {{"type", json::array()}},
        {{"type", "string"}, {"minLength", 1}},
        {{"type", "object"}, {"properties", {{"a", {{"type", "strin"}}}}}},
        {{"type", "object"}, {"required", {1}}},
        {{"type", "array"}, {"items", "string"}},
        {{"enum", json::array()}},
    };
    for (auto const& schema : malformed)
        EXPECT_THROW(check_arg_schema(schema), std::runtime_error) << schema;
    EXPECT_NO_THROW(check_arg_schema(
        {{"type", {"object", "null"}}, {"additionalProperties", {{"type", "string"}}}}));
}

// validate_args error wording: "missing name" for a required key, "must be a string" for a wrong
// type, and "tags[1]" for an array item. A type list reads "an array or null", an enum lists its
// allowed values as JSON, and additionalProperties false rejects unknown keys. A top level that is
// not an object fails as a whole.
TEST(ArgSchema, ValidatesNestedValues) {
    json const schema = {{"type", "object"},
                         {"properties",
                          {{"name", {{"type", "string"}}},
                           {"tags", {{"type", {"array", "null"}}, {"items", {{"type", "string"}}}}},
                           {"mode", {{"enum", {"fast", "slow"}}}}}},
                         {"required", {"name"}},
                         {"additionalProperties", false}};
    const std::pair<json, const char*> cases[] = {
        {{{"name", "a"}}, ""},
        {{{"name", "a"}, {"tags", nullptr}, {"mode", "slow"}}, ""},
        {{{"name", "a"}, {"tags", {"x", "y"}}}, ""},
        {json::object(), "missing name"},
        {{{"name", 1}}, "name must be a string"},
        {{{"name", "a"}, {"tags", {"x", false}}}, "tags[1] must be a string"},
        {{{"name", "a"}, {"tags", "x"}}, "tags must be an array or null"},
        {{{"name", "a"}, {"mode", "medium"}}, "mode must be one of [\"fast\",\"slow\"]"},
        {{{"name", "a"}, {"extra", 1}}, "extra is not an accepted argument"},
        {json::array(), "the arguments must be an object"},
    };
    for (auto const& [value, error] : cases) {
        auto const result = validate_args(schema, value);
        if (*error == '\0')
            EXPECT_TRUE(result.ok()) << value << ": " << result.error();
        else
            EXPECT_EQ(result.ok() ? std::string() : result.error(), error) << value;
    }
}

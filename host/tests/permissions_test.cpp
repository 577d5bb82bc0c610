/*
 * Tests the permission and routing layer against the parsed commands.json set. check_request
 * decides from the sender's label and origin, the command and its arguments. Router refuses before
 * calling a handler, Channel numbers its messages and ends once, and Request turns
 * "__CHANNEL__:<id>" arguments into channels. The senders differ only in web-view label and
 * origin, covering the trusted document in main and in a child view, remote pages, null and empty
 * origins, and unknown or other labels.
 */
#include <gtest/gtest.h>

#include "bridge/permissions.hpp"
#include "bridge/router.hpp"

namespace zenlark {
std::string_view bridge_commands_json();
}

using namespace zenlark;
using nlohmann::json;

namespace {

// Parsed once, on first use, and shared by every test in this file.
const PermissionSet& permissions() {
    static const PermissionSet set = parse_permission_set(bridge_commands_json());
    return set;
}

// The trusted origin given to check_request and Router; every sender allowed below has exactly
// this origin.
constexpr std::string_view ours = "zenlark://app";

const Sender document_in_main{"main", "zenlark://app"};
const Sender document_in_child{"wv-abc123", "zenlark://app"};
const Sender remote_page_in_child{"wv-abc123", "http://127.0.0.1:4321"};
const Sender remote_iframe_in_main{"main", "https://example.com"};
const Sender null_origin{"main", "null"};
const Sender no_origin{"main", ""};
// An empty label stands for a sender whose web view is unknown.
const Sender unknown_view{"", "zenlark://app"};
const Sender other_label{"settings", "zenlark://app"};

// allowed is whether check_request must accept the request; name labels any failure message.
struct Case {
    const char* name;
    std::string command;
    json args;
    Sender sender;
    bool allowed;
};

} // namespace

TEST(PermissionCheck, DecidesBySenderCommandAndProgram) {
    const Case cases[] = {
        {"spawn powershell from main",
         "plugin:shell|spawn",
         {{"program", "powershell"}},
         document_in_main,
         true},
        {"spawn sh from a child document",
         "plugin:shell|spawn",
         {{"program", "sh"}},
         document_in_child,
         true},
        {"execute powershell",
         "plugin:shell|execute",
         {{"program", "powershell"}},
         document_in_main,
         false},
        {"execute node", "plugin:shell|execute", {{"program", "node"}}, document_in_main, true},
        {"spawn python", "plugin:shell|spawn", {{"program", "python"}}, document_in_main, false},
        {"spawn without program", "plugin:shell|spawn", json::object(), document_in_main, false},
        {"spawn a path", "plugin:shell|spawn", {{"program", "/bin/sh"}}, document_in_main, false},
        {"spawn from a remote page",
         "plugin:shell|spawn",
         {{"program", "sh"}},
         remote_page_in_child,
         false},
        {"spawn from a remote iframe",
         "plugin:shell|spawn",
         {{"program", "sh"}},
         remote_iframe_in_main,
         false},
        {"minimize from a remote page", "plugin:window|minimize", json::object(),
         remote_page_in_child, false},
        {"minimize from a null origin", "plugin:window|minimize", json::object(), null_origin,
         false},
        {"minimize without an origin", "plugin:window|minimize", json::object(), no_origin, false},
        {"minimize from an unknown web view", "plugin:window|minimize", json::object(),
         unknown_view, false},
        {"minimize from a view with another label", "plugin:window|minimize", json::object(),
         other_label, false},
        {"minimize from main", "plugin:window|minimize", json::object(), document_in_main, true},
        {"window show", "plugin:window|show", json::object(), document_in_main, false},
        {"window hide", "plugin:window|hide", json::object(), document_in_main, false},
        {"window set_focus", "plugin:window|set_focus", json::object(), document_in_main, false},
        {"window maximize", "plugin:window|maximize", json::object(), document_in_main, false},
        {"window set_position", "plugin:window|set_position", json::object(), document_in_main,
         false},
        {"webview zoom", "plugin:webview|set_webview_zoom", json::object(), document_in_main,
         false},
        {"webview show", "plugin:webview|webview_show", json::object(), document_in_main, false},
        {"greet is not a bridge command", "greet", {{"name", "x"}}, document_in_main, false},
        {"store load", "plugin:store|load", json::object(), document_in_main, true},
        {"secrets get", "plugin:secrets|get", {{"name", "k"}}, document_in_child, true},
        {"secrets from a remote page",
         "plugin:secrets|get",
         {{"name", "k"}},
         remote_page_in_child,
         false},
        {"arguments not an object", "plugin:window|minimize", json::array(), document_in_main,
         false},
        {"open https",
         "plugin:shell|open",
         {{"path", "https://example.com/a"}},
         document_in_main,
         true},
        {"open mailto",
         "plugin:shell|open",
         {{"path", "mailto:someone@example.com"}},
         document_in_main,
         true},
        {"open tel", "plugin:shell|open", {{"path", "tel:12345"}}, document_in_main, true},
        {"open a file",
         "plugin:shell|open",
         {{"path", "file:///etc/passwd"}},
         document_in_main,
         false},
        {"open a bare scheme",
         "plugin:shell|open",
         {{"path", "https://"}},
         document_in_main,
         false},
        {"open javascript",
         "plugin:shell|open",
         {{"path", "javascript:alert(1)"}},
         document_in_main,
         false},
        {"open with a program",
         "plugin:shell|open",
         {{"path", "https://example.com"}, {"with", "firefox"}},
         document_in_main,
         false},
    };
    for (auto const& c : cases) {
        auto const decision = check_request(permissions(), ours, c.command, c.args, c.sender);
        EXPECT_EQ(decision.ok(), c.allowed) << c.name;
        // Every refusal must carry a non-empty reason.
        if (!decision.ok()) {
            EXPECT_FALSE(decision.error().empty()) << c.name;
        }
    }
}

TEST(PermissionCheck, ListsTheDocumentedCommandSet) {
    // 113 window-shell commands plus the store and secrets namespaces.
    EXPECT_EQ(permissions().commands.size(), 121u);
    // The spawn scope lists six programs and the execute scope three.
    EXPECT_EQ(permissions().program_scopes.at("spawn").size(), 6u);
    EXPECT_EQ(permissions().program_scopes.at("execute").size(), 3u);
}

// The labels accepted here are "main" and "wv-" followed by at least one character. Text added
// before or after them, or a bare "wv-", is refused.
TEST(PermissionCheck, LabelsThatMayCall) {
    const std::pair<const char*, bool> labels[] = {
        {"main", true}, {"wv-abc123", true}, {"wv-a", true},
        {"wv-", false}, {"mainx", false},    {"xwv-abc", false},
    };
    for (auto const& [label, allowed] : labels)
        EXPECT_EQ(is_bridge_label(label), allowed) << label;
}

// Permission and schema checks run before any handler, so calls stays at 1: only the first
// minimize ran. A command with no handler gets a "not available" error, whether it is unsupported
// on this platform (tray|new) or simply never added (window|center).
TEST(Router, RefusesBeforeDispatchAndReportsUnsupportedCommands) {
    Router router(permissions(), std::string(ours));
    int calls = 0;
    router.add("plugin:window|minimize", [&calls](const Request&, Reply reply) {
        ++calls;
        reply(json(true));
    });
    router.add("plugin:window|set_title", [&calls](const Request&, Reply reply) {
        ++calls;
        reply(json(nullptr));
    });

    // Reads the answer right after dispatch, so these handlers and refusals must reply
    // synchronously.
    auto run = [&router](std::string command, Sender sender, json args = json::object()) {
        std::optional<Result<json>> answer;
        router.dispatch(Request{std::move(command), std::move(args), std::move(sender), nullptr},
                        [&answer](Result<json> result) { answer = std::move(result); });
        EXPECT_TRUE(answer.has_value());
        return *answer;
    };

    EXPECT_TRUE(run("plugin:window|minimize", document_in_main).ok());
    EXPECT_FALSE(run("plugin:window|minimize", remote_page_in_child).ok());
    EXPECT_EQ(calls, 1);
    auto const unsupported = run("plugin:tray|new", document_in_main);
    EXPECT_NE(unsupported.error().find("not available"), std::string::npos);
    auto const malformed = run("plugin:window|set_title", document_in_main, {{"value", 1}});
    EXPECT_EQ(malformed.error(),
              "invalid arguments for plugin:window|set_title: value must be a string");
    EXPECT_EQ(calls, 1);
    auto const unhandled = run("plugin:window|center", document_in_main);
    EXPECT_NE(unhandled.error().find("not available"), std::string::npos);
}

// Each message is wrapped as {"index", "message"}, counting from 0. end() sends {"index", "end":
// true} with the next index. After that, sends and a second end() are dropped, so exactly three
// envelopes go out.
TEST(Channel, NumbersMessagesAndEndsOnce) {
    std::vector<json> sent;
    Channel channel(7, [&sent](std::uint64_t id, json envelope) {
        EXPECT_EQ(id, 7u);
        sent.push_back(std::move(envelope));
    });
    channel.send("a");
    channel.send({{"event", "Stdout"}});
    channel.end();
    channel.send("late");
    channel.end();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (json{{"index", 0}, {"message", "a"}}));
    EXPECT_EQ(sent[1]["index"], 1);
    EXPECT_EQ(sent[2], (json{{"index", 2}, {"end", true}}));
}

// A message sent with a callback runs it once the document reports the index through
// plugin:channel|taken. Reporting n runs every pending callback up to and including n, and an
// index past the last one runs them all. A report without an index fails.
TEST(Channel, RunsTakenCallbacksWhenTheDocumentReportsThem) {
    Router router(permissions(), std::string(ours));
    auto channel = std::make_shared<Channel>(9, [](std::uint64_t, const json&) {});
    router.channels().add("main", channel);
    std::vector<int> taken;
    for (int i = 0; i < 3; ++i)
        channel->send(i, [&taken, i] { taken.push_back(i); });
    auto report = [&router](const Sender& sender, json args) {
        std::optional<Result<json>> answer;
        router.dispatch(Request{"plugin:channel|taken", std::move(args), sender, nullptr},
                        [&answer](Result<json> result) { answer = std::move(result); });
        return answer.value_or(Error{"no answer"});
    };
    // Another web view's report, or one for an unknown channel, takes nothing.
    EXPECT_TRUE(report(document_in_child, {{"channel", 9}, {"index", 2}}).ok());
    EXPECT_TRUE(report(document_in_main, {{"channel", 8}, {"index", 2}}).ok());
    EXPECT_TRUE(taken.empty());
    EXPECT_TRUE(report(document_in_main, {{"channel", 9}, {"index", 1}}).ok());
    EXPECT_EQ(taken, (std::vector<int>{0, 1}));
    EXPECT_TRUE(report(document_in_main, {{"channel", 9}, {"index", 5}}).ok());
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(report(document_in_main, {{"channel", 9}}).ok());
}

// Only a text "__CHANNEL__:" followed by digits yields a channel, made by the request's factory
// with that id, here 42. A non-digit suffix, plain text or an absent key is an error.
TEST(Request, FindsChannelArguments) {
    Request request{"plugin:shell|spawn",
                    json{{"onEvent", "__CHANNEL__:42"}, {"bad", "__CHANNEL__:4x"}, {"text", "hi"}},
                    document_in_main, [](std::uint64_t id) {
                        return std::make_shared<Channel>(id, [](std::uint64_t, const json&) {});
                    }};
    auto const channel = request.channel("onEvent");
    ASSERT_TRUE(channel.ok());
    EXPECT_EQ(channel.value()->id(), 42u);
    EXPECT_FALSE(request.channel("bad").ok());
    EXPECT_FALSE(request.channel("text").ok());
    EXPECT_FALSE(request.channel("absent").ok());
}

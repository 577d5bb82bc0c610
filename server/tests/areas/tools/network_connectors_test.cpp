// Network MCP connectors through the real Gateway binary against a real MCP
// server (fixtures/mcp-http-server.mjs, built on the MCP SDK) in both of its
// transports: listing and calling, the sealed key, tenant scoping, hostile
// servers, the public-address rule, data-loss rules on arguments, and the
// tool loop of a webhook-triggered assistant.
#include "support/mcp_server.hpp"
#include "support/scripted_provider.hpp"
#include "support/test_support.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

using namespace zenlark::fixture;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Given to the keyed MCP servers as the key they require, and stored on connectors through the key
// endpoint. The same literal is later searched for in every kept reply and in every file in the
// data directory.
constexpr const char* connector_key = "zk-test-7f3a9c1e5b";
// Long enough for a 5 MiB reply to be refused under the sanitizers on a busy
// machine before the time-out could answer instead.
constexpr int timeout_seconds = 5;

// The fixture is shared by the whole suite: one Gateway, one scripted provider and three MCP
// servers start once. Connectors, assistants and provider requests from earlier tests stay in
// place, so tests work on their own ids and on counts taken before they act.
class NetworkConnectors : public ::testing::Test {
  protected:
    // settings.json is written before the Gateway process is created, so that process starts with
    // it. The private-address setting lets the Gateway reach these loopback servers;
    // PrivateAddressesNeedTheSetting shows a Gateway without it refuses them. The keys are created
    // in the data directory before launch, one each for the admin, "other" and "dlp" identities
    // used by the tenant-scoping and data-loss tests.
    static void SetUpTestSuite() {
        dir = new TempDir();
        provider = new ScriptedProvider();
        std::ofstream(dir->path() / "settings.json")
            << json{{"mcp_allow_private_addresses", true},
                    {"mcp_timeout_seconds", timeout_seconds},
                    {"secret_key", "MDVwSqX3Smd4QFVyR4UkKvOzCfO5EHW1BKtgQvIoDXV="}};
        admin_key = GatewayProcess::create_key(dir->path());
        other_key = GatewayProcess::create_key(dir->path(), "other", "other@localhost");
        dlp_key = GatewayProcess::create_key(dir->path(), "dlp", "dlp@localhost");
        // Model calls go to the scripted provider under the model name scripted-model. The log
        // file is inside the data directory, so the key scan also reads it.
        gateway = new GatewayProcess(
            dir->path(), {},
            {{"ZENLARK_UPSTREAM_URL", provider->url()}, {"ZENLARK_RUN_MODEL", "scripted-model"}},
            log_path());
        // The three servers are: a keyed streamable-HTTP server, a keyed server on the legacy SSE
        // transport, and an open server with no key, which also serves the hostile endpoints.
        keyed = new McpServerProcess({"--key", connector_key});
        legacy = new McpServerProcess({"--key", connector_key, "--legacy-sse"});
        open_server = new McpServerProcess();
    }
    // The servers and the Gateway are deleted before the provider and the directory, so no process
    // is still running when the directory it uses is deleted.
    static void TearDownTestSuite() {
        delete open_server;
        delete legacy;
        delete keyed;
        delete gateway;
        delete provider;
        delete dir;
    }
    static std::filesystem::path log_path() { return dir->path() / "gateway.log"; }

    // Every reply is kept, so that a test can look through all of them.
    static HttpReply call(const std::string& key, const std::string& method,
                          const std::string& path, const json& body = nullptr) {
        auto headers = bearer(key);
        headers["Content-Type"] = "application/json";
        // A null body sends an empty string, so GET and DELETE carry none. The replies list grows
        // across the whole suite, so the key scan covers every reply made up to that point.
        auto reply = gateway->request(method, path, headers, body.is_null() ? "" : body.dump());
        replies.push_back(reply.body);
        return reply;
    }
    // The Gateway wraps each payload in a "data" member.
    static json data(const HttpReply& reply) { return reply.json()["data"]; }

    // Registers an mcp_sse tool without a key. It uses EXPECT rather than ASSERT because gtest's
    // ASSERT macros can only be used in functions that return void.
    static std::string add_connector(const std::string& key, const std::string& server_url,
                                     const std::string& name = "Test Server") {
        auto reply = call(
            key, "POST", "/tools",
            {{"name", name}, {"toolType", "mcp_sse"}, {"config", {{"serverUrl", server_url}}}});
        EXPECT_EQ(reply.status, 201) << reply.body;
        return data(reply)["id"];
    }
    // The key is stored by a separate PUT after creation and answered with 204, so it never
    // travels in the create body.
    static std::string add_keyed_connector(const std::string& server_url,
                                           const std::string& name = "Test Server") {
        auto id = add_connector(admin_key, server_url, name);
        auto stored =
            call(admin_key, "PUT", "/tools/" + id + "/mcp/key", {{"apiKey", connector_key}});
        EXPECT_EQ(stored.status, 204) << stored.body;
        return id;
    }
    static HttpReply call_tool(const std::string& key, const std::string& id,
                               const std::string& tool, const json& arguments) {
        return call(key, "POST", "/tools/" + id + "/mcp/call",
                    {{"name", tool}, {"arguments", arguments}});
    }
    // Returns the text of the first content item in an MCP call result. It throws if that item has
    // no text.
    static std::string first_text(const HttpReply& reply) {
        return data(reply)["content"][0]["text"].get<std::string>();
    }

    // Polls every 50 ms for up to 20 s until the run is neither queued nor running. On timeout it
    // records a failure and returns null.
    static json run_when_done(const std::string& assistant, const std::string& run) {
        for (auto until = std::chrono::steady_clock::now() + 20s;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(50ms)) {
            auto reply = call(admin_key, "GET", "/assistants/" + assistant + "/runs/" + run);
            auto record = data(reply);
            if (record["status"] != "queued" && record["status"] != "running")
                return record;
        }
        ADD_FAILURE() << "run " << run << " did not end";
        return nullptr;
    }
    // Creates an active assistant, triggered by webhook, whose only tool is the given connector.
    // Its webhook answers 202 with a run id.
    static std::string webhook_assistant(const std::string& tool_id) {
        auto reply = call(admin_key, "POST", "/assistants",
                          {{"name", "Adder"},
                           {"systemPrompt", "Add what you are given."},
                           {"triggerType", "webhook"},
                           {"status", "active"},
                           {"tools", json::array({tool_id})}});
        EXPECT_EQ(reply.status, 201) << reply.body;
        return data(reply)["id"];
    }

    static inline TempDir* dir = nullptr;
    static inline ScriptedProvider* provider = nullptr;
    static inline GatewayProcess* gateway = nullptr;
    static inline McpServerProcess* keyed = nullptr;
    static inline McpServerProcess* legacy = nullptr;
    static inline McpServerProcess* open_server = nullptr;
    static inline std::string admin_key, other_key, dlp_key;
    static inline std::vector<std::string> replies;
};

// Builds an OpenAI-style completion whose only choice is one tool call. The arguments are dumped
// to a string, as that format requires. The id "call_1" is what the tool message in the following
// request must refer to.
ScriptedProvider::Reply tool_call_reply(const std::string& name, const json& arguments) {
    json body = {{"id", "chatcmpl-tools"},
                 {"object", "chat.completion"},
                 {"created", 1},
                 {"model", "scripted"},
                 {"choices",
                  {{{"index", 0},
                    {"message",
                     {{"role", "assistant"},
                      {"content", nullptr},
                      {"tool_calls",
                       {{{"id", "call_1"},
                         {"type", "function"},
                         {"function", {{"name", name}, {"arguments", arguments.dump()}}}}}}}},
                    {"finish_reason", "tool_calls"}}}},
                 {"usage", {{"prompt_tokens", 5}, {"completion_tokens", 3}, {"total_tokens", 8}}}};
    return {200, body.dump()};
}

// The keyed servers are used over both transports: listing, calling and the probe that lists tools
// without saving a connector.
TEST_F(NetworkConnectors, ListsAndCallsToolsOverBothTransports) {
    struct Case {
        const char* transport;
        McpServerProcess* server;
        std::string path;
    };
    for (const auto& c :
         {Case{"streamable http", keyed, "/mcp"}, Case{"http+sse", legacy, "/sse"}}) {
        SCOPED_TRACE(c.transport);
        auto id = add_keyed_connector(c.server->url(c.path));

        auto listed = call(admin_key, "GET", "/tools/" + id + "/mcp/tools");
        ASSERT_EQ(listed.status, 200) << listed.body;
        auto tools = data(listed)["tools"];
        std::vector<std::string> names;
        for (const auto& tool : tools)
            names.push_back(tool["name"].get<std::string>());
        EXPECT_NE(std::find(names.begin(), names.end(), "echo"), names.end());
        EXPECT_NE(std::find(names.begin(), names.end(), "add"), names.end());
        // Only the first listed tool is checked for an input schema.
        EXPECT_TRUE(tools[0].contains("inputSchema"));

        auto added = call_tool(admin_key, id, "add", {{"a", 2}, {"b", 3}});
        ASSERT_EQ(added.status, 200) << added.body;
        EXPECT_EQ(first_text(added), "5");
        EXPECT_EQ(data(added)["isError"], false);
        // An unknown tool still answers HTTP 200. The failure shows only as isError in the MCP
        // result.
        auto unknown = call_tool(admin_key, id, "no_such_tool", json::object());
        ASSERT_EQ(unknown.status, 200) << unknown.body;
        EXPECT_EQ(data(unknown)["isError"], true);

        auto probed = call(admin_key, "POST", "/tools/mcp/probe",
                           {{"serverUrl", c.server->url(c.path)}, {"apiKey", connector_key}});
        ASSERT_EQ(probed.status, 200) << probed.body;
        EXPECT_GE(data(probed)["tools"].size(), 2u);
    }
}

// The stored key reaches the server in calls and probes, but never appears in any reply, in the
// log or in the database files.
TEST_F(NetworkConnectors, KeyIsSentAsBearerAndNeverAnswered) {
    auto id = add_keyed_connector(keyed->url());
    EXPECT_EQ(data(call(admin_key, "GET", "/tools/" + id))["has_key"], true);
    EXPECT_EQ(call_tool(admin_key, id, "echo", {{"text", "hi"}}).status, 200);

    // Without the key, the keyed server answers 401. The Gateway reports this as 502 with the
    // upstream status in its text.
    auto unkeyed = call(admin_key, "POST", "/tools/mcp/probe", {{"serverUrl", keyed->url()}});
    EXPECT_EQ(unkeyed.status, 502);
    EXPECT_EQ(unkeyed.body, "The MCP server answered HTTP 401");

    // A webhook run that calls echo, then the tool list and the tool audit. These put the run's
    // traffic into kept replies and files before the scan.
    auto assistant = webhook_assistant(id);
    provider->script(tool_call_reply("test_server__echo", {{"text", "from a run"}}));
    provider->script(ScriptedProvider::completion("echoed", 3, 1));
    auto hook = call(admin_key, "POST", "/webhooks/assistant/" + assistant, {{"input", "go"}});
    ASSERT_EQ(hook.status, 202) << hook.body;
    run_when_done(assistant, data(hook)["id"]);
    call(admin_key, "GET", "/tools");
    call(admin_key, "GET", "/tenants/current/audit/tools");

    // Once the key is removed, has_key turns false and calls fail with 502, because the keyed
    // server now refuses them.
    EXPECT_EQ(call(admin_key, "DELETE", "/tools/" + id + "/mcp/key").status, 204);
    EXPECT_EQ(data(call(admin_key, "GET", "/tools/" + id))["has_key"], false);
    EXPECT_EQ(call_tool(admin_key, id, "echo", {{"text", "hi"}}).status, 502);

    for (const auto& body : replies)
        EXPECT_EQ(body.find(connector_key), std::string::npos) << body.substr(0, 300);
    // The log, the database and its write-ahead log hold it sealed only.
    for (const auto& file : std::filesystem::directory_iterator(dir->path())) {
        std::stringstream text;
        // The file is read in binary so its bytes are compared exactly as stored.
        text << std::ifstream(file.path(), std::ios::binary).rdbuf();
        EXPECT_EQ(text.str().find(connector_key), std::string::npos) << file.path();
    }
}

// From the "other" key, each key, listing and call endpoint on the admin's connector answers 404
// "Tool not found".
TEST_F(NetworkConnectors, AnotherTenantsConnectorIsNotFound) {
    auto id = add_keyed_connector(keyed->url());
    struct Case {
        const char* method;
        std::string path;
        json body;
    };
    for (const auto& c : {Case{"PUT", "/tools/" + id + "/mcp/key", {{"apiKey", "mine now"}}},
                          Case{"DELETE", "/tools/" + id + "/mcp/key", nullptr},
                          Case{"GET", "/tools/" + id + "/mcp/tools", nullptr},
                          Case{"POST",
                               "/tools/" + id + "/mcp/call",
                               {{"name", "echo"}, {"arguments", {{"text", "x"}}}}}}) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        auto reply = call(other_key, c.method, c.path, c.body);
        EXPECT_EQ(reply.status, 404);
        EXPECT_EQ(reply.body, "Tool not found");
    }
    // The owner's key still works: the other tenant changed nothing.
    EXPECT_EQ(call_tool(admin_key, id, "echo", {{"text", "x"}}).status, 200);
}

// Each case must end with the expected status, with a failure text starting with the expected
// message, and within timeout_seconds + 4 s. For example, with timeout_seconds = 5 that is under 9
// s.
TEST_F(NetworkConnectors, HostileServersGetClearFailuresInBoundedTime) {
    auto normal = add_connector(admin_key, open_server->url());
    struct Case {
        const char* name;
        std::string connector;
        std::string tool;
        json arguments;
        int status;
        std::string message; // the start of the failure text
    };
    // "slow" asks for 3 × 5 × 1000 = 15000 ms, so only the 5 s time-out can end it. "huge" asks
    // for 5 MiB against the 4 MiB limit. Each of the other cases points a connector at one of the
    // open server's broken endpoints.
    const Case cases[] = {
        {"slow past the time-out",
         normal,
         "slow",
         {{"ms", 3 * timeout_seconds * 1000}},
         504,
         "The MCP server did not answer within " + std::to_string(timeout_seconds) + " s"},
        {"result over 4 MiB",
         normal,
         "huge",
         {{"bytes", 5 * 1024 * 1024}},
         502,
         "The MCP server's reply is larger than 4 MiB"},
        {"event data not JSON",
         add_connector(admin_key, open_server->url("/broken-event")),
         "echo",
         {{"text", "x"}},
         502,
         "The MCP server's reply is not valid JSON-RPC"},
        {"JSON reply cut short",
         add_connector(admin_key, open_server->url("/broken-json")),
         "echo",
         {{"text", "x"}},
         502,
         "The MCP server's reply is not valid JSON-RPC"},
        {"redirect not followed",
         add_connector(admin_key, open_server->url("/redirect")),
         "echo",
         {{"text", "x"}},
         502,
         "The MCP server answered HTTP 302"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto started = std::chrono::steady_clock::now();
        auto reply = call_tool(admin_key, c.connector, c.tool, c.arguments);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        // rfind with position 0 returns 0 only when the body starts with the message, so this is a
        // prefix check.
        EXPECT_EQ(reply.body.rfind(c.message, 0), 0u) << reply.body;
        EXPECT_LT(std::chrono::steady_clock::now() - started,
                  std::chrono::seconds(timeout_seconds + 4));
    }
    // After all that the connector works again.
    auto echoed = call_tool(admin_key, normal, "echo", {{"text", "still here"}});
    ASSERT_EQ(echoed.status, 200) << echoed.body;
    EXPECT_EQ(first_text(echoed), "still here");
}

// Uses the open server. The "chatty" tool sends traffic of its own before the result, and
// "forget_session" makes the server drop the session the Gateway holds.
TEST_F(NetworkConnectors, ServerTrafficAndExpiredSessionsAreHandledTransparently) {
    auto id = add_connector(admin_key, open_server->url());
    // A log notification and a ping request arrive before the result.
    auto chatty = call_tool(admin_key, id, "chatty", json::object());
    ASSERT_EQ(chatty.status, 200) << chatty.body;
    EXPECT_EQ(first_text(chatty), "pinged");
    // The server forgets the session; the next call initializes a new one.
    ASSERT_EQ(call_tool(admin_key, id, "forget_session", json::object()).status, 200);
    std::this_thread::sleep_for(200ms);
    auto echoed = call_tool(admin_key, id, "echo", {{"text", "again"}});
    ASSERT_EQ(echoed.status, 200) << echoed.body;
    EXPECT_EQ(first_text(echoed), "again");
}

// This Gateway runs in its own fresh directory with no settings file, so private addresses stay
// disallowed. The open server's loopback URL, "localhost" and IPv6 "[::1]" must each be refused
// with 502 before any connection is made.
TEST_F(NetworkConnectors, PrivateAddressesNeedTheSetting) {
    TempDir strict_dir;
    auto key = GatewayProcess::create_key(strict_dir.path());
    GatewayProcess strict(strict_dir.path());
    auto headers = bearer(key);
    headers["Content-Type"] = "application/json";
    for (const auto& url :
         {open_server->url(), "http://localhost:" + std::to_string(open_server->port()) + "/mcp",
          "http://[::1]:" + std::to_string(open_server->port()) + "/mcp"}) {
        SCOPED_TRACE(url);
        auto reply =
            strict.request("POST", "/tools/mcp/probe", headers, json{{"serverUrl", url}}.dump());
        EXPECT_EQ(reply.status, 502);
        EXPECT_NE(reply.body.find("connects to public addresses only"), std::string::npos)
            << reply.body;
    }
}

// Uses the dlp tenant, so its policy does not reach other tests. dlp_policy is sent as a
// JSON-encoded string, not as an object.
TEST_F(NetworkConnectors, DataLossRulesApplyToArgumentsAndResults) {
    auto id = add_connector(dlp_key, open_server->url());
    auto set_policy = [&](const char* action) {
        auto reply = call(dlp_key, "PUT", "/tenants/current",
                          {{"dlp_enabled", 1}, {"dlp_policy", json{{"action", action}}.dump()}});
        ASSERT_EQ(reply.status, 200) << reply.body;
    };
    // A card number for the credit_card rule to find in the echo tool's arguments.
    const std::string card = "pay with 4111 1111 1111 1111";

    set_policy("block");
    auto blocked = call_tool(dlp_key, id, "echo", {{"text", card}});
    // With "block", the call is refused with 422 and the reply names the rule that matched.
    EXPECT_EQ(blocked.status, 422);
    EXPECT_NE(blocked.body.find("credit_card"), std::string::npos) << blocked.body;

    set_policy("redact");
    auto redacted = call_tool(dlp_key, id, "echo", {{"text", card}});
    ASSERT_EQ(redacted.status, 200) << redacted.body;
    // With "redact", the number is replaced in the arguments, so the server echoes the placeholder
    // back.
    EXPECT_EQ(first_text(redacted), "pay with [REDACTED:credit_card]");

    // The audit lists newest first: the redacted call succeeded after the blocked one. Neither
    // record keeps any digits of the card.
    auto audit = data(call(dlp_key, "GET", "/tenants/current/audit/tools"));
    ASSERT_EQ(audit.size(), 2u);
    EXPECT_EQ(audit[0]["outcome"], "success");
    EXPECT_EQ(audit[1]["outcome"], "blocked");
    EXPECT_EQ(audit[1]["tool_name"], "echo");
    EXPECT_EQ(audit[1]["tool_id"], id);
    EXPECT_EQ(audit.dump().find("4111"), std::string::npos);
}

// The connector's name becomes the prefix of its tools' names. For example, "Calc Server!" gives
// calc_server_ (the space and "!" each become "_"), then "__", then "add", which is
// "calc_server___add".
TEST_F(NetworkConnectors, WebhookAssistantCallsConnectorToolOnTheGateway) {
    auto id = add_keyed_connector(keyed->url(), "Calc Server!");
    auto assistant = webhook_assistant(id);
    // Counts the provider's earlier requests, so that only this run's requests are examined.
    auto before = provider->requests().size();
    provider->script(tool_call_reply("calc_server___add", {{"a", 2}, {"b", 3}}));
    provider->script(ScriptedProvider::completion("The sum is 5", 4, 4));

    auto hook = call(admin_key, "POST", "/webhooks/assistant/" + assistant, {{"input", "2+3"}});
    ASSERT_EQ(hook.status, 202) << hook.body;
    auto run = run_when_done(assistant, data(hook)["id"]);
    ASSERT_EQ(run["status"], "success") << run.dump();
    EXPECT_EQ(run["output"], "The sum is 5");
    ASSERT_EQ(run["tool_calls"].size(), 1u) << run.dump();
    const auto& recorded = run["tool_calls"][0];
    EXPECT_EQ(recorded["name"], "calc_server___add");
    EXPECT_EQ(recorded["arguments"], (json{{"a", 2}, {"b", 3}}));
    EXPECT_EQ(recorded["result"], "5");
    EXPECT_TRUE(recorded["error"].is_null());
    EXPECT_TRUE(recorded["duration_ms"].is_number());

    auto requests = provider->requests();
    // Two requests are expected: the first offers the tools, and the second carries the tool
    // result back.
    ASSERT_EQ(requests.size(), before + 2);
    const auto& offered = requests[before]["tools"];
    auto add = std::find_if(offered.begin(), offered.end(), [](const json& tool) {
        return tool["function"]["name"] == "calc_server___add";
    });
    ASSERT_NE(add, offered.end()) << offered.dump();
    // The description the model sees is the server's description prefixed with the connector's
    // display name in brackets.
    EXPECT_EQ((*add)["function"]["description"], "[Calc Server!] Adds two numbers");
    // The last message of the second request is the tool's answer, tied to the scripted call id.
    const auto& tool_message = requests[before + 1]["messages"].back();
    EXPECT_EQ(tool_message["role"], "tool");
    EXPECT_EQ(tool_message["tool_call_id"], "call_1");
    EXPECT_EQ(tool_message["content"], "5");
}

// Ten scripted replies that each ask for another tool call. After the tenth pass the run stops
// with an error, without an eleventh provider request.
TEST_F(NetworkConnectors, ToolLoopStopsAfterTenPasses) {
    auto id = add_keyed_connector(keyed->url(), "Loop");
    auto assistant = webhook_assistant(id);
    auto before = provider->requests().size();
    for (int i = 0; i < 10; ++i)
        provider->script(tool_call_reply("loop__echo", {{"text", "again"}}));

    auto hook = call(admin_key, "POST", "/webhooks/assistant/" + assistant, {{"input", "loop"}});
    ASSERT_EQ(hook.status, 202) << hook.body;
    auto run = run_when_done(assistant, data(hook)["id"]);
    EXPECT_EQ(run["status"], "error");
    EXPECT_NE(run["error_message"].get<std::string>().find("10 passes"), std::string::npos);
    EXPECT_EQ(run["tool_calls"].size(), 10u);
    EXPECT_EQ(provider->requests().size(), before + 10);
}

} // namespace

// The library areas in process (request in, response out): create, read,
// update and delete of each resource, schema errors, tenant isolation, skill
// versions and Markdown, the catalogues, and runs through a scripted model
// provider over real HTTP.
#include "store/store.hpp"
#include "support/gateway_suite.hpp"
#include "support/scripted_provider.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace zenlark::fixture;
using json = nlohmann::json;

namespace {

// Fixture for the resource tests. It holds one scripted provider, one gateway and two tenants, all
// shared by every test in the suite. Records pile up across tests, so tests find their own records
// by id or compare counts relative to a starting value.
class GatewayResources : public GatewaySuite {
  protected:
    // The provider starts first because its URL goes into the environment. Both variables must be
    // set before the gateway is built, since its settings read them.
    static void SetUpTestSuite() {
        provider = new ScriptedProvider();
        dir = new TempDir();
        // Read when the settings load and when a run picks its model; unset
        // again so gateways that later tests start do not inherit them.
        setenv("ZENLARK_UPSTREAM_URL", provider->url().c_str(), 1);
        setenv("ZENLARK_RUN_MODEL", "scripted-model", 1);
        gateway = new InProcessGateway(dir->path());
        // Two tenants made once for the whole suite. The isolation test uses key_b as the outsider
        // to key_a's records.
        key_a = gateway->create_key("alpha", "a@example.com");
        key_b = gateway->create_key("beta", "b@example.com");
    }
    // The gateway is freed before the provider it sends runs to, and the variables are removed
    // last.
    static void TearDownTestSuite() {
        delete gateway;
        delete dir;
        delete provider;
        unsetenv("ZENLARK_UPSTREAM_URL");
        unsetenv("ZENLARK_RUN_MODEL");
    }

    // Static inline, so the static hooks and every test share one instance without an out-of-class
    // definition.
    static inline ScriptedProvider* provider = nullptr;
    static inline TempDir* dir = nullptr;
    static inline std::string key_a, key_b;
};

// Reused by several tests. Posting it twice for one tenant gives 409 because of the slug.
const json skill_body = {{"name", "Deal Room Summary"},
                         {"slug", "deal-room-summary-ab12"},
                         {"description", "Summarises a deal room"},
                         {"category", "Sales"},
                         {"systemPrompt", "You summarise deal rooms."}};
// tools and triggerConfig go in as JSON. The records return them as JSON text, as the cases below
// expect.
const json assistant_body = {{"name", "Inbox Responder"},
                             {"description", "Answers mail"},
                             {"systemPrompt", "You answer e-mail politely."},
                             {"tools", json::array({"tool-1"})},
                             {"skills", json::array()},
                             {"modelPreference", nullptr},
                             {"triggerType", "email"},
                             {"triggerConfig", {{"senderContains", "@example.com"}}}};
// channels is parsed from a raw literal. The record returns it as text with its keys in
// alphabetical order (id, name, type), not the order written here.
const json automation_body = {
    {"name", "Morning brief"},
    {"description", ""},
    {"systemPrompt", "Write the morning brief."},
    {"tools", json::array()},
    {"skills", json::array()},
    {"channels", json::parse(R"([{"type": "slack", "id": "C1", "name": "general"}])")},
    {"modelPreference", nullptr},
    {"scheduleCron", "30 7 * * 1-5"},
    {"scheduleTimezone", "UTC"}};
// A github tool with empty config and permissions, the minimum the tools collection accepts in
// these tests.
const json tool_body = {{"name", "GitHub"},
                        {"toolType", "github"},
                        {"config", json::object()},
                        {"permissions", json::object()}};

TEST_F(GatewayResources, EachResourceIsCreatedReadUpdatedAndDeleted) {
    // created_value and updated_value are json. For members the record returns as text they are
    // strings, for example R"(["tool-1"])", so the comparison is on text.
    struct Case {
        std::string collection;
        json create_body;
        json update_body;
        // member of the record and the value each step should show
        std::string member;
        json created_value, updated_value;
    };
    // Two cases each for assistants and automations. Each case creates its own record, so they do
    // not interfere.
    std::vector<Case> cases = {
        {"/skills", skill_body, {{"category", "Legal"}}, "category", "Sales", "Legal"},
        {"/assistants",
         assistant_body,
         {{"tools", {"tool-1", "tool-2"}}},
         "tools",
         R"(["tool-1"])",
         R"(["tool-1","tool-2"])"},
        {"/assistants",
         assistant_body,
         {{"triggerConfig", {{"secret", "abc"}}}},
         "trigger_config",
         R"({"senderContains":"@example.com"})",
         R"({"secret":"abc"})"},
        {"/automations",
         automation_body,
         {{"scheduleCron", "0 16 * * 5"}},
         "schedule_cron",
         "30 7 * * 1-5",
         "0 16 * * 5"},
        {"/automations",
         automation_body,
         {{"channels", json::array()}},
         "channels",
         R"([{"id":"C1","name":"general","type":"slack"}])",
         "[]"},
        {"/tools", tool_body, {{"name", "GitHub (work)"}}, "name", "GitHub", "GitHub (work)"},
    };
    // Each case runs create, list, update, read and two deletes on one new record.
    for (const auto& c : cases) {
        auto created = create(key_a, c.collection, c.create_body);
        ASSERT_TRUE(created.contains("id")) << c.collection;
        auto id = created["id"].get<std::string>();
        auto item = c.collection + "/" + id;
        EXPECT_EQ(created[c.member], c.created_value) << c.collection;
        EXPECT_TRUE(created["created_at"].is_string()) << c.collection;

        // The list must contain the new id. It may also contain records from other cases and
        // tests.
        auto list = data(call(key_a, "GET", c.collection));
        EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const json& row) {
            return row["id"] == id;
        })) << c.collection;

        // The update body names only the member under test.
        auto updated = call(key_a, "PUT", item, c.update_body.dump());
        ASSERT_EQ(updated.status, 200) << item << ": " << updated.body;
        EXPECT_EQ(data(updated)[c.member], c.updated_value) << c.collection;
        // An update changes only the members it names.
        EXPECT_EQ(data(updated)["name"],
                  c.update_body.contains("name") ? c.update_body["name"] : c.create_body["name"]);

        auto read = call(key_a, "GET", item);
        ASSERT_EQ(read.status, 200) << item;
        EXPECT_EQ(data(read)[c.member], c.updated_value) << c.collection;

        // After a delete, both a read and a second delete give 404, so a repeated delete does not
        // return 200.
        EXPECT_EQ(call(key_a, "DELETE", item).status, 200) << item;
        EXPECT_EQ(call(key_a, "GET", item).status, 404) << item;
        EXPECT_EQ(call(key_a, "DELETE", item).status, 404) << item;
    }
}

TEST_F(GatewayResources, RecordsCarryTheMembersAndDefaultsTheInterfaceReads) {
    // An assistant with only a name and prompt gets defaults: paused, a manual trigger, config
    // "{}" and tools "[]" as text, and a null last_run_at.
    auto assistant = create(key_a, "/assistants", {{"name", "Bare"}, {"systemPrompt", "p"}});
    EXPECT_EQ(assistant["status"], "paused");
    EXPECT_EQ(assistant["trigger_type"], "manual");
    EXPECT_EQ(assistant["trigger_config"], "{}");
    EXPECT_EQ(assistant["tools"], "[]");
    EXPECT_EQ(assistant["last_run_at"], nullptr);

    auto id = assistant["id"].get<std::string>();
    // activate and pause each return the updated record, so the status is read from the reply.
    EXPECT_EQ(data(call(key_a, "POST", "/assistants/" + id + "/activate"))["status"], "active");
    EXPECT_EQ(data(call(key_a, "POST", "/assistants/" + id + "/pause"))["status"], "paused");

    // A create carries the status the editor shows, in the zone the user is in.
    auto active_assistant = assistant_body;
    active_assistant["status"] = "active";
    EXPECT_EQ(create(key_a, "/assistants", active_assistant)["status"], "active");
    auto zoned_body = automation_body;
    zoned_body["status"] = "active";
    zoned_body["scheduleTimezone"] = "America/New_York";
    auto zoned = create(key_a, "/automations", zoned_body);
    EXPECT_EQ(zoned["status"], "active");
    EXPECT_EQ(zoned["schedule_timezone"], "America/New_York");

    // This body carries no status. The record is activated through its own route below.
    auto automation = create(key_a, "/automations", automation_body);
    EXPECT_EQ(automation["schedule_timezone"], "UTC");
    auto automation_id = automation["id"].get<std::string>();
    EXPECT_EQ(data(call(key_a, "POST", "/automations/" + automation_id + "/activate"))["status"],
              "active");

    auto tool = create(key_a, "/tools", tool_body);
    EXPECT_EQ(tool["tool_type"], "github");
    // A tool is reported connected from the moment it is created.
    EXPECT_EQ(tool["status"], "connected");

    // Members the interface parses from text go out as text; JSON members it
    // does not read go out as JSON.
    struct Form {
        std::string collection;
        json body;
        std::string member;
        json expected;
    };
    // In these records, assistant tools and trigger_config and automation tools and channels come
    // back as text. Assistant and automation skills and tool config and permissions come back as
    // JSON values.
    auto with_skills = assistant_body;
    with_skills["skills"] = {"skill-1"};
    auto with_config = tool_body;
    with_config["config"] = {{"command", "npx"}};
    std::vector<Form> forms = {
        {"/assistants", with_skills, "tools", R"(["tool-1"])"},
        {"/assistants", with_skills, "trigger_config", R"({"senderContains":"@example.com"})"},
        {"/assistants", with_skills, "skills", {"skill-1"}},
        {"/automations", automation_body, "channels",
         R"([{"id":"C1","name":"general","type":"slack"}])"},
        {"/automations", automation_body, "tools", "[]"},
        {"/automations", automation_body, "skills", json::array()},
        {"/tools", with_config, "config", {{"command", "npx"}}},
        {"/tools", with_config, "permissions", json::object()},
    };
    // The list must give each member in the same form as the create reply, not only in the same
    // value.
    for (const auto& f : forms) {
        auto created = create(key_a, f.collection, f.body);
        EXPECT_EQ(created[f.member], f.expected) << f.collection << " " << f.member;
        auto listed = data(call(key_a, "GET", f.collection));
        auto row = std::find_if(listed.begin(), listed.end(),
                                [&](const json& r) { return r["id"] == created["id"]; });
        ASSERT_NE(row, listed.end());
        EXPECT_EQ((*row)[f.member], f.expected) << f.collection << " " << f.member;
    }

    auto registry = data(call(key_a, "GET", "/tools/registry"));
    EXPECT_TRUE(std::any_of(registry.begin(), registry.end(),
                            [](const json& row) { return row["tool_type"] == "mcp_stdio"; }));

    // The test route answers 200 and reports the outcome in the body. For this github tool that
    // outcome is ok false, with a message mentioning the desktop app.
    auto test = call(key_a, "POST", "/tools/" + tool["id"].get<std::string>() + "/test");
    ASSERT_EQ(test.status, 200) << test.body;
    EXPECT_EQ(data(test)["ok"], false);
    EXPECT_NE(data(test)["message"].get<std::string>().find("desktop app"), std::string::npos);
    // A tool of type mcp_sse with a server URL reports ok true from the same route.
    auto sse = create(key_a, "/tools",
                      {{"name", "Remote"},
                       {"toolType", "mcp_sse"},
                       {"config", {{"serverUrl", "https://mcp.example.com/sse"}}}});
    EXPECT_EQ(data(call(key_a, "POST", "/tools/" + sse["id"].get<std::string>() + "/test"))["ok"],
              true);
}

TEST_F(GatewayResources, BodiesThatBreakTheSchemaGet400NamingTheField) {
    auto assistant = create(key_a, "/assistants", assistant_body);
    auto assistant_path = "/assistants/" + assistant["id"].get<std::string>();
    // Builds a body from a copy of the base. A discarded value erases the member; any other value,
    // null included, is set.
    auto with = [](json body, const std::string& member, const json& value) {
        if (value.is_discarded())
            body.erase(member);
        else
            body[member] = value;
        return body.dump();
    };
    // Discarded serves as the remove marker because null is a valid value in these bodies, for
    // example modelPreference.
    const json missing = json(json::value_t::discarded);
    struct Case {
        std::string method, path, body, field;
    };
    // The field string only has to appear in the 400 body. "JSON" covers unparsable text, and
    // "JSON object" covers a body that is valid JSON but an array. The PUT cases target one
    // assistant, so its state is checked afterwards.
    std::vector<Case> cases = {
        {"POST", "/skills", "not json", "JSON"},
        {"POST", "/skills", "[1]", "JSON object"},
        {"POST", "/skills", with(skill_body, "name", missing), "name"},
        {"POST", "/skills", with(skill_body, "name", ""), "name"},
        {"POST", "/skills", with(skill_body, "name", std::string(256, 'n')), "name"},
        {"POST", "/skills", with(skill_body, "slug", "Has Capitals"), "slug"},
        {"POST", "/skills", with(skill_body, "slug", "a"), "slug"},
        {"POST", "/skills", with(skill_body, "visibility", "everyone"), "visibility"},
        {"POST", "/skills", with(skill_body, "description", std::string(2001, 'd')), "description"},
        {"POST", "/skills", with(skill_body, "systemPrompt", ""), "systemPrompt"},
        {"POST", "/skills", with(skill_body, "modelTier", "ultra"), "modelTier"},
        {"POST", "/skills", with(skill_body, "parameters", {{"temperature", 3}}),
         "parameters.temperature"},
        {"POST", "/skills", with(skill_body, "parameters", {{"maxTokens", 1.5}}),
         "parameters.maxTokens"},
        {"POST", "/skills", with(skill_body, "exampleInputs", json::parse(R"([{"title": "t"}])")),
         "exampleInputs[0].input"},
        {"POST", "/assistants", with(assistant_body, "systemPrompt", missing), "systemPrompt"},
        {"POST", "/assistants", with(assistant_body, "tools", {1, 2}), "tools"},
        {"POST", "/assistants", with(assistant_body, "triggerType", "sometimes"), "triggerType"},
        {"POST", "/assistants", with(assistant_body, "triggerConfig", "[]"), "triggerConfig"},
        {"POST", "/assistants", with(assistant_body, "modelPreference", 5), "modelPreference"},
        {"PUT", assistant_path, R"({"name": ""})", "name"},
        {"PUT", assistant_path, R"({"triggerConfig": {"secret": 7}})", "triggerConfig.secret"},
        {"POST", "/automations", with(automation_body, "scheduleCron", missing), "scheduleCron"},
        {"POST", "/automations", with(automation_body, "scheduleCron", "0 24 * * *"),
         "scheduleCron"},
        {"POST", "/automations", with(automation_body, "scheduleCron", "every day"),
         "scheduleCron"},
        {"POST", "/automations",
         with(automation_body, "channels", json::parse(R"([{"type": "slack"}])")),
         "channels[0].id"},
        {"POST", "/automations", with(automation_body, "scheduleTimezone", std::string(51, 'z')),
         "scheduleTimezone"},
        {"POST", "/automations", with(automation_body, "scheduleTimezone", "Mars/Olympus_Mons"),
         "scheduleTimezone"},
        {"POST", "/automations", with(automation_body, "status", "error"), "status"},
        {"POST", "/assistants", with(assistant_body, "status", "running"), "status"},
        {"PUT", assistant_path, R"({"triggerConfig": {"cron": "0 25 * * *"}})",
         "triggerConfig.cron"},
        {"PUT", assistant_path,
         R"({"triggerConfig": {"cron": "0 9 * * *", "timezone": "Nowhere"}})",
         "triggerConfig.timezone"},
        {"POST", "/tools", with(tool_body, "toolType", "ftp"), "toolType"},
        {"POST", "/tools", with(tool_body, "config", {{"serverUrl", "not a url"}}),
         "config.serverUrl"},
        {"POST", "/tools", with(tool_body, "config", {{"env", {{"TOKEN", 1}}}}),
         "config.env.TOKEN"},
        {"POST", "/tools", with(tool_body, "permissions", {{"search", "maybe"}}),
         "permissions.search"},
        {"POST", "/marketplace/mcp/github/install", R"({"credentials": {"api_key": 5}})",
         "credentials.api_key"},
        {"POST", assistant_path + "/run", R"({"input": 5})", "input"},
    };
    // Every refused body must give 400 and name its field; failures print the path, body and
    // reply.
    for (const auto& c : cases) {
        auto reply = call(key_a, c.method, c.path, c.body);
        EXPECT_EQ(reply.status, 400) << c.path << " " << c.body << " -> " << reply.body;
        EXPECT_NE(reply.body.find(c.field), std::string::npos)
            << c.path << " " << c.body << " -> " << reply.body;
    }
    // Nothing was written by a refused body.
    auto after = data(call(key_a, "GET", assistant_path));
    EXPECT_EQ(after["name"], assistant_body["name"]);
    EXPECT_EQ(after["trigger_config"], R"({"senderContains":"@example.com"})");
}

TEST_F(GatewayResources, AnotherTenantsRecordsAnswer404AndStayUnchanged) {
    // This skill has no systemPrompt, which the skills route accepts, as the version test shows.
    auto skill = create(key_a, "/skills", {{"name", "Private"}, {"slug", "private-skill"}});
    auto assistant = create(key_a, "/assistants", assistant_body);
    auto automation = create(key_a, "/automations", automation_body);
    auto tool = create(key_a, "/tools", tool_body);
    auto id = [](const json& record) { return record["id"].get<std::string>(); };
    struct Case {
        std::string method, path, body;
    };
    // Covers reads, writes, sub-routes and deletes of each kind, all addressed by key_b to key_a's
    // ids.
    std::vector<Case> cases = {
        {"GET", "/skills/" + id(skill), ""},
        {"PUT", "/skills/" + id(skill), R"({"name":"Stolen"})"},
        {"POST", "/skills/" + id(skill) + "/versions", R"({"systemPrompt":"x"})"},
        {"GET", "/skills/" + id(skill) + "/versions", ""},
        {"POST", "/skills/" + id(skill) + "/publish", ""},
        {"DELETE", "/skills/" + id(skill), ""},
        {"GET", "/assistants/" + id(assistant), ""},
        {"PUT", "/assistants/" + id(assistant), R"({"name":"Stolen"})"},
        {"POST", "/assistants/" + id(assistant) + "/activate", ""},
        {"POST", "/assistants/" + id(assistant) + "/run", "{}"},
        {"GET", "/assistants/" + id(assistant) + "/runs", ""},
        {"DELETE", "/assistants/" + id(assistant), ""},
        {"GET", "/automations/" + id(automation), ""},
        {"PUT", "/automations/" + id(automation), R"({"name":"Stolen"})"},
        {"POST", "/automations/" + id(automation) + "/pause", ""},
        {"POST", "/automations/" + id(automation) + "/run", ""},
        {"GET", "/automations/" + id(automation) + "/runs", ""},
        {"DELETE", "/automations/" + id(automation), ""},
        {"PUT", "/tools/" + id(tool), R"({"name":"Stolen"})"},
        {"POST", "/tools/" + id(tool) + "/test", ""},
        {"DELETE", "/tools/" + id(tool), ""},
    };
    // Each attempt gives 404, the same status as an unknown id.
    for (const auto& c : cases)
        EXPECT_EQ(call(key_b, c.method, c.path, c.body).status, 404) << c.method << " " << c.path;

    // key_b's lists must contain none of key_a's four ids.
    for (auto collection : {"/skills", "/assistants", "/automations", "/tools"}) {
        auto list = data(call(key_b, "GET", collection));
        EXPECT_TRUE(std::none_of(list.begin(), list.end(), [&](const json& row) {
            return row["id"] == id(skill) || row["id"] == id(assistant) ||
                   row["id"] == id(automation) || row["id"] == id(tool);
        })) << collection;
    }
    // The refused writes and deletes left key_a's records in place and unchanged.
    EXPECT_EQ(data(call(key_a, "GET", "/skills/" + id(skill)))["name"], "Private");
    EXPECT_EQ(data(call(key_a, "GET", "/assistants/" + id(assistant)))["name"], "Inbox Responder");
    EXPECT_EQ(data(call(key_a, "GET", "/tools/" + id(tool)))["name"], "GitHub");
}

TEST_F(GatewayResources, SkillVersionsPublishAndSlugs) {
    auto skill = create(key_a, "/skills", skill_body);
    auto path = "/skills/" + skill["id"].get<std::string>();
    // A new skill is a draft. Its systemPrompt becomes version 1, with tier standard when none is
    // given.
    EXPECT_EQ(skill["status"], "draft");
    EXPECT_EQ(skill["latestVersion"]["version"], 1);
    EXPECT_EQ(skill["latestVersion"]["system_prompt"], "You summarise deal rooms.");
    EXPECT_EQ(skill["latestVersion"]["model_tier"], "standard");

    // A new version is numbered 2. Its parameters come back as sent, and required_tools defaults
    // to an empty array.
    auto version = create(key_a, path + "/versions",
                          {{"systemPrompt", "Version two."},
                           {"modelTier", "premium"},
                           {"parameters", {{"temperature", 0.2}, {"maxTokens", 500}}}});
    EXPECT_EQ(version["version"], 2);
    EXPECT_EQ(version["parameters"], json({{"temperature", 0.2}, {"maxTokens", 500}}));
    EXPECT_EQ(version["required_tools"], json::array());
    // The detail shows the newest version as latestVersion, and the versions list holds both.
    auto detail = data(call(key_a, "GET", path));
    EXPECT_EQ(detail["latestVersion"]["system_prompt"], "Version two.");
    EXPECT_EQ(detail["latestVersion"]["model_tier"], "premium");
    EXPECT_EQ(data(call(key_a, "GET", path + "/versions")).size(), 2u);

    auto published = call(key_a, "POST", path + "/publish");
    ASSERT_EQ(published.status, 200);
    EXPECT_EQ(data(published)["status"], "published");
    EXPECT_TRUE(data(published)["published_at"].is_string());

    // A slug names one skill within the tenant; another tenant may use it.
    EXPECT_EQ(call(key_a, "POST", "/skills", skill_body.dump()).status, 409);
    EXPECT_EQ(call(key_b, "POST", "/skills", skill_body.dump()).status, 201);
    // A skill created without a prompt has no version yet.
    auto bare = create(key_a, "/skills", {{"name", "Bare"}, {"slug", "bare-1"}});
    EXPECT_EQ(bare["latestVersion"], nullptr);
}

TEST_F(GatewayResources, SkillsSurviveAMarkdownRoundTripBetweenTenants) {
    // Fresh tenants, so the export holds only the two skills made below.
    auto key_c = gateway->create_key("gamma", "c@example.com");
    auto key_d = gateway->create_key("delta", "d@example.com");
    // The prompt contains a "---" line of its own. The re-export below shows this survives an
    // import even though "---" also separates skills.
    create(key_c, "/skills",
           {{"name", "Code Review"},
            {"slug", "code-review-1"},
            {"description", "Finds bugs"},
            {"systemPrompt", "You are a reviewer.\n\n1. **Bugs**\n\n---\n\nNot a separator."}});
    auto second = create(key_c, "/skills",
                         {{"name", "Üml & 東京"}, {"slug", "uml-1"}, {"systemPrompt", "v1"}});
    create(key_c, "/skills/" + second["id"].get<std::string>() + "/versions",
           {{"systemPrompt", "v2"}});

    auto exported = gateway->request("GET", "/skills/export", bearer(key_c));
    ASSERT_EQ(exported.status, 200);
    EXPECT_EQ(exported.header("content-type").rfind("text/markdown", 0), 0u);
    EXPECT_NE(exported.header("content-disposition").find("zenlark-skills.md"), std::string::npos);
    // Each skill is written as "# name", then the description line, a blank line, the prompt and a
    // "---" separator. The second skill has no description, so its line is empty, and only its
    // latest prompt "v2" appears.
    EXPECT_EQ(exported.body, "# Code Review\nFinds bugs\n\nYou are a reviewer.\n\n1. **Bugs**\n\n"
                             "---\n\nNot a separator.\n\n---\n\n# Üml & 東京\n\n\nv2\n\n---\n");

    auto headers = bearer(key_d);
    headers["Content-Type"] = "text/markdown";
    // Imported into key_d, the text creates exactly two skills, filed under the category
    // "Imported".
    auto imported = gateway->request("POST", "/skills/import", headers, exported.body);
    ASSERT_EQ(imported.status, 201) << imported.body;
    ASSERT_EQ(data(imported).size(), 2u);
    EXPECT_EQ(data(imported)[0]["category"], "Imported");
    // Re-exporting key_d gives byte-identical text, so the round trip loses nothing.
    EXPECT_EQ(gateway->request("GET", "/skills/export", bearer(key_d)).body, exported.body);

    struct Case {
        std::string text;
        int status;
        std::string expect; // name on success, a word of the error otherwise
    };
    // A text without "#" still becomes a skill named by its first line. Whitespace alone is
    // refused as empty, a bare "#" is refused for its name, and the \xff byte is refused as
    // invalid UTF-8.
    std::vector<Case> cases = {
        {"# Single\nOne line about it\nThe prompt", 201, "Single"},
        {"Only a name", 201, "Only a name"},
        {"\n\n", 400, "empty"},
        {"#\ndescription\nprompt", 400, "name"},
        {std::string("# Bad \xff bytes\nd\np"), 400, "UTF-8"},
    };
    for (const auto& c : cases) {
        auto reply = gateway->request("POST", "/skills/import", headers, c.text);
        EXPECT_EQ(reply.status, c.status) << c.text << " -> " << reply.body;
        // For accepted texts, the first imported record must carry the expected name.
        if (c.status == 201)
            EXPECT_EQ(data(reply)[0]["name"], c.expect);
        else
            EXPECT_NE(reply.body.find(c.expect), std::string::npos) << reply.body;
    }
}

TEST_F(GatewayResources, CataloguesListFilterAndInstallIntoTheLibrary) {
    auto servers = data(call(key_a, "GET", "/marketplace/mcp"));
    // 17 entries, with filesystem first.
    ASSERT_EQ(servers.size(), 17u);
    EXPECT_EQ(servers[0]["slug"], "filesystem");
    auto slack = data(call(key_a, "GET", "/marketplace/mcp/slack"));
    // required_fields arrives as JSON text, so it is parsed here before indexing.
    auto fields = json::parse(slack["required_fields"].get<std::string>());
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0]["type"], "password");
    EXPECT_EQ(fields[1]["name"], "SLACK_TEAM_ID");

    struct Filter {
        std::string query;
        size_t count;
    };
    // Category and search match case-insensitively: "database" and "Database" both match, and
    // "GIT" finds one entry. The two combine as a narrowing filter.
    for (const auto& f : std::vector<Filter>{{"?category=database", 3},
                                             {"?search=GIT", 1},
                                             {"?category=Database&search=sqlite", 1},
                                             {"?search=nothing-like-this", 0}})
        EXPECT_EQ(data(call(key_a, "GET", "/marketplace/mcp" + f.query)).size(), f.count)
            << f.query;
    EXPECT_EQ(call(key_a, "GET", "/marketplace/mcp/unknown").status, 404);

    // The install is recorded (who, when, which entry) and adds no tool: the
    // interface creates the connector's tool itself.
    auto tools_before = data(call(key_a, "GET", "/tools")).size();
    auto installed = call(key_a, "POST", "/marketplace/mcp/github/install",
                          R"({"name":"GitHub","credentials":{"api_key":"ghp_secret_value"}})");
    ASSERT_EQ(installed.status, 201) << installed.body;
    EXPECT_EQ(data(installed)["name"], "GitHub");
    EXPECT_EQ(data(installed)["entry_slug"], "github");
    EXPECT_TRUE(data(installed)["installed_by"].is_string());
    EXPECT_TRUE(data(installed)["created_at"].is_string());
    // The credential value appears nowhere in the reply body.
    EXPECT_EQ(installed.body.find("ghp_secret_value"), std::string::npos);
    EXPECT_EQ(data(call(key_a, "GET", "/tools")).size(), tools_before);
    EXPECT_EQ(call(key_a, "POST", "/marketplace/mcp/unknown/install", "{}").status, 404);
    // Reads the test database file directly. The only other install in this suite, in the schema
    // test, was refused, so exactly one row is expected. The second query checks that no row's
    // name or slug holds the credential's prefix.
    auto installs = [] {
        auto db = zenlark::store::Database::open(zenlark::fixture::test_database(dir->path()));
        auto rows = db->prepare("SELECT entry_slug, name FROM marketplace_installs");
        std::vector<std::string> found;
        while (rows.step())
            found.push_back(rows.text(0) + ":" + rows.text(1));
        auto secrets = db->prepare("SELECT COUNT(*) FROM marketplace_installs "
                                   "WHERE name LIKE '%ghp_%' OR entry_slug LIKE '%ghp_%'");
        secrets.step();
        EXPECT_EQ(secrets.integer(0), 0);
        return found;
    }();
    EXPECT_EQ(installs, std::vector<std::string>{"github:GitHub"});

    // The skills catalogue has 10 entries, and the third is Code Review.
    auto skills = data(call(key_a, "GET", "/marketplace/skills"))["skills"];
    ASSERT_EQ(skills.size(), 10u);
    EXPECT_EQ(skills[2]["name"], "Code Review");
    EXPECT_EQ(data(call(key_a, "GET", "/marketplace/skills?category=development"))["skills"].size(),
              2u);
    // Installing the catalogue entry "bs3" creates a library skill with the entry's name and
    // prompt. An unknown entry gives 404.
    auto skill = call(key_a, "POST", "/marketplace/skills/bs3/install");
    ASSERT_EQ(skill.status, 201) << skill.body;
    EXPECT_EQ(data(skill)["name"], "Code Review");
    EXPECT_NE(
        data(skill)["latestVersion"]["system_prompt"].get<std::string>().find("code reviewer"),
        std::string::npos);
    EXPECT_EQ(call(key_a, "POST", "/marketplace/skills/bs99/install").status, 404);
}

TEST_F(GatewayResources, RunsGoThroughTheModelRouterAndAreRecorded) {
    // Runs use key_b, so the usage check can show that key_a's usage lacks this model.
    auto assistant = create(key_b, "/assistants", assistant_body);
    auto path = "/assistants/" + assistant["id"].get<std::string>();
    // The provider is shared across tests, so only requests after this point are counted.
    auto before = provider->requests().size();
    // The queued reply reports 120 prompt and 30 completion tokens, so the run shows tokens 150.
    provider->script(ScriptedProvider::completion("Dear customer, thank you.", 120, 30));

    auto reply = call(key_b, "POST", path + "/run", R"({"input":"Where is my order?"})");
    ASSERT_EQ(reply.status, 200) << reply.body;
    auto run = data(reply);
    EXPECT_EQ(run["status"], "success");
    EXPECT_EQ(run["outputPreview"], "Dear customer, thank you.");
    EXPECT_EQ(run["tokens"], 150);
    EXPECT_TRUE(run["cost"].is_number());
    EXPECT_EQ(run["error"], nullptr);

    // The run sent exactly one request: the model from ZENLARK_RUN_MODEL, the assistant's prompt
    // as the system message, and the input as the next message.
    auto requests = provider->requests();
    ASSERT_EQ(requests.size(), before + 1);
    const auto& sent = requests.back();
    EXPECT_EQ(sent["model"], "scripted-model");
    EXPECT_EQ(sent["messages"][0]["role"], "system");
    EXPECT_EQ(sent["messages"][0]["content"], "You answer e-mail politely.");
    EXPECT_EQ(sent["messages"][1]["content"], "Where is my order?");

    auto runs = data(call(key_b, "GET", path + "/runs"));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["id"], run["id"]);
    EXPECT_EQ(runs[0]["trigger_type"], "manual");
    EXPECT_EQ(runs[0]["tokens_prompt"], 120);
    EXPECT_EQ(runs[0]["tokens_completion"], 30);
    EXPECT_EQ(runs[0]["model_used"], "scripted-model");
    EXPECT_TRUE(runs[0]["duration_ms"].is_number());
    EXPECT_TRUE(runs[0]["completed_at"].is_string());
    auto detail = data(call(key_b, "GET", path + "/runs/" + run["id"].get<std::string>()));
    EXPECT_EQ(detail["input"], "Where is my order?");
    EXPECT_EQ(detail["output"], "Dear customer, thank you.");
    EXPECT_EQ(call(key_b, "GET", path + "/runs/not-a-run").status, 404);
    auto record = data(call(key_b, "GET", path));
    EXPECT_EQ(record["last_run_status"], "success");
    EXPECT_TRUE(record["last_run_at"].is_string());

    // A provider failure is a recorded run with its error, not a failed request.
    provider->script({500, R"({"error":"overloaded"})"});
    auto failed = call(key_b, "POST", path + "/run", "{}");
    ASSERT_EQ(failed.status, 200) << failed.body;
    EXPECT_EQ(data(failed)["status"], "error");
    EXPECT_NE(data(failed)["error"].get<std::string>().find("500"), std::string::npos);
    EXPECT_EQ(data(call(key_b, "GET", path))["last_run_status"], "error");
    auto all = data(call(key_b, "GET", path + "/runs"));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["status"], "error"); // newest first

    // Automations run without a body, on their instructions alone.
    auto automation = create(key_b, "/automations", automation_body);
    auto automation_path = "/automations/" + automation["id"].get<std::string>();
    provider->script(ScriptedProvider::completion("Brief: all quiet.", 10, 5));
    auto automation_run = gateway->request("POST", automation_path + "/run", bearer(key_b));
    ASSERT_EQ(automation_run.status, 200) << automation_run.body;
    EXPECT_EQ(data(automation_run)["status"], "success");
    EXPECT_EQ(provider->requests().back()["messages"][0]["content"], "Write the morning brief.");
    EXPECT_EQ(data(call(key_b, "GET", automation_path + "/runs")).size(), 1u);
    // Run ids belong to their parent.
    EXPECT_EQ(call(key_b, "GET", automation_path + "/runs/" + run["id"].get<std::string>()).status,
              404);

    // The tenant's usage holds what the runs used; another tenant's does not.
    auto usage = data(call(key_b, "GET", "/tenants/current/usage"));
    auto row = std::find_if(usage.begin(), usage.end(),
                            [](const json& r) { return r["model"] == "scripted-model"; });
    ASSERT_NE(row, usage.end()) << usage.dump();
    EXPECT_EQ((*row)["request_count"], 3);
    EXPECT_EQ((*row)["tokens_prompt"], 130);
    auto other = data(call(key_a, "GET", "/tenants/current/usage"));
    EXPECT_TRUE(std::none_of(other.begin(), other.end(),
                             [](const json& r) { return r["model"] == "scripted-model"; }));

    // Deleting the assistant removes its runs.
    EXPECT_EQ(call(key_b, "DELETE", path).status, 200);
    EXPECT_EQ(call(key_b, "GET", path + "/runs").status, 404);
}

TEST_F(GatewayResources, WebhooksCheckTheAssistantsSecret) {
    auto body = assistant_body;
    body["triggerType"] = "webhook";
    // The 32-character secret must match in full; the cases below try a prefix and a one-character
    // change.
    body["triggerConfig"] = {{"secret", "0123456789abcdef0123456789abcdef"}};
    auto assistant = create(key_a, "/assistants", body);
    auto id = assistant["id"].get<std::string>();
    // A webhook assistant with no secret in its config, accepted below without any token.
    auto open = create(key_a, "/assistants",
                       {{"name", "Open hook"}, {"systemPrompt", "p"}, {"triggerType", "webhook"}});
    auto manual = create(key_a, "/assistants", assistant_body);
    auto hook = "/webhooks/assistant/" + id;
    // Every call posts the same JSON input, so the recorded run input can be checked at the end.
    auto post = [](const std::string& target, std::map<std::string, std::string> headers) {
        headers["Content-Type"] = "application/json";
        return gateway->request("POST", target, headers, R"({"input":"ticket 42"})");
    };

    // Paused assistants do not fire, but the token is checked first.
    EXPECT_EQ(post(hook + "?token=0123456789abcdef0123456789abcdef", {}).status, 409);
    EXPECT_EQ(post(hook, {}).status, 401);
    call(key_a, "POST", "/assistants/" + id + "/activate");
    call(key_a, "POST", "/assistants/" + open["id"].get<std::string>() + "/activate");
    call(key_a, "POST", "/assistants/" + manual["id"].get<std::string>() + "/activate");

    // Three replies are queued, one for each case expected to give 202.
    provider->script(ScriptedProvider::completion("handled by query token", 1, 1));
    provider->script(ScriptedProvider::completion("handled by header", 1, 1));
    provider->script(ScriptedProvider::completion("handled without secret", 1, 1));
    struct Case {
        std::string name, target;
        std::map<std::string, std::string> headers;
        int status;
    };
    // Only the full secret passes, given as the token query parameter or as the X-Zenlark-Token
    // header. A manual-trigger assistant and an unknown id both give 404.
    std::vector<Case> cases = {
        {"no token", hook, {}, 401},
        {"wrong token", hook + "?token=0123456789abcdef0123456789abcdee", {}, 401},
        {"prefix of the token", hook + "?token=0123456789abcdef", {}, 401},
        {"wrong header", hook, {{"X-Zenlark-Token", "nope"}}, 401},
        {"query token", hook + "?token=0123456789abcdef0123456789abcdef", {}, 202},
        {"header token", hook, {{"X-Zenlark-Token", "0123456789abcdef0123456789abcdef"}}, 202},
        {"no secret set", "/webhooks/assistant/" + open["id"].get<std::string>(), {}, 202},
        {"not a webhook assistant",
         "/webhooks/assistant/" + manual["id"].get<std::string>(),
         {},
         404},
        {"unknown assistant", "/webhooks/assistant/no-such-id", {}, 404},
    };
    for (const auto& c : cases) {
        auto reply = post(c.target, c.headers);
        EXPECT_EQ(reply.status, c.status) << c.name;
        // An accepted webhook answers with the queued run, not its outcome.
        if (reply.status == 202) {
            EXPECT_EQ(data(reply)["status"], "queued") << c.name;
            EXPECT_TRUE(data(reply)["id"].is_string()) << c.name;
            EXPECT_EQ(data(reply)["tokens"], 0) << c.name;
        }
    }

    // The secured assistant has two runs, from the query case and the header case. The newest is a
    // webhook run whose input is the posted text.
    auto runs = data(call(key_a, "GET", "/assistants/" + id + "/runs"));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]["trigger_type"], "webhook");
    EXPECT_EQ(
        data(call(key_a, "GET",
                  "/assistants/" + id + "/runs/" + runs[0]["id"].get<std::string>()))["input"],
        "ticket 42");
}

} // namespace

// Memory, entities and projects, context layers and workspace profiles in
// process: create/read/update/delete with validation and tenant isolation,
// full-text search and tag filters, the preview's layer order, and the
// compactor with a scripted model and without any routed model.
#include "support/gateway_suite.hpp"
#include "support/scripted_provider.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace zenlark::fixture;
using json = nlohmann::json;

namespace {

class Knowledge : public GatewaySuite {
  protected:
    // With a provider the compactor summarises through it; without one it
    // writes digests. Each suite starts its own Gateway.
    static void start(bool with_provider) {
        dir = new TempDir();
        if (with_provider) {
            provider = new ScriptedProvider();
            setenv("ZENLARK_UPSTREAM_URL", provider->url().c_str(), 1);
            setenv("ZENLARK_RUN_MODEL", "scripted-model", 1);
        }
        gateway = new InProcessGateway(dir->path());
        key_a = gateway->create_key("alpha", "a@example.com");
        key_b = gateway->create_key("beta", "b@example.com");
    }
    static void TearDownTestSuite() {
        delete gateway;
        delete dir;
        delete provider;
        provider = nullptr;
        unsetenv("ZENLARK_UPSTREAM_URL");
        unsetenv("ZENLARK_RUN_MODEL");
    }

    static std::string id(const json& record) { return record["id"].get<std::string>(); }
    static std::vector<std::string> titles(const json& list) {
        std::vector<std::string> out;
        for (const auto& row : list)
            out.push_back(row["title"]);
        return out;
    }

    static inline ScriptedProvider* provider = nullptr;
    static inline TempDir* dir = nullptr;
    static inline std::string key_a, key_b;
};

class KnowledgeWithModel : public Knowledge {
  protected:
    static void SetUpTestSuite() { start(true); }
};

class KnowledgeWithoutModel : public Knowledge {
  protected:
    static void SetUpTestSuite() { start(false); }
};

const json client_type = {
    {"slug", "client"},
    {"labelSingular", "Client"},
    {"labelPlural", "Clients"},
    {"icon", "briefcase"},
    {"schema",
     {{"industry", {{"label", "Industry"}, {"type", "text"}, {"placeholder", "Retail"}}},
      {"seats", {{"label", "Seats"}, {"type", "number"}, {"placeholder", ""}}},
      {"renewal", {{"label", "Renewal"}, {"type", "date"}, {"placeholder", ""}}}}}};

TEST_F(KnowledgeWithoutModel, EachGroupIsCreatedReadUpdatedAndRemoved) {
    auto entry = create(key_a, "/memory",
                        {{"scope", "team"},
                         {"title", "Standup"},
                         {"summary", "Daily at 9"},
                         {"importance", 4},
                         {"source", "manual"}});
    EXPECT_EQ(entry["importance"], 4);
    EXPECT_EQ(entry["tags"], "[]");
    EXPECT_EQ(entry["scope_ref"], nullptr);
    auto entry_path = "/memory/" + id(entry);
    auto updated = call(key_a, "PUT", entry_path,
                        R"({"title":"Stand-up","tags":["ritual","team"],"importance":2})");
    ASSERT_EQ(updated.status, 200) << updated.body;
    EXPECT_EQ(data(updated)["tags"], R"(["ritual","team"])");
    EXPECT_EQ(data(call(key_a, "GET", entry_path))["title"], "Stand-up");
    EXPECT_EQ(call(key_a, "DELETE", entry_path).status, 200);
    EXPECT_EQ(call(key_a, "GET", entry_path).status, 404);

    auto type = create(key_a, "/entities/types", client_type);
    EXPECT_EQ(type["schema"]["seats"]["type"], "number");
    EXPECT_EQ(call(key_a, "POST", "/entities/types", client_type.dump()).status, 409);
    // The Gateway gives a new entity every field of its type's schema.
    auto acme = create(key_a, "/entities",
                       {{"entityType", "client"}, {"name", "Acme"}, {"fields", json::object()}});
    EXPECT_EQ(json::parse(acme["fields"].get<std::string>()),
              json({{"industry", nullptr}, {"renewal", nullptr}, {"seats", nullptr}}));
    EXPECT_EQ(acme["status"], "active");
    auto acme_path = "/entities/" + id(acme);
    auto edited = call(
        key_a, "PUT", acme_path,
        R"({"name":"Acme Corp","fields":{"industry":"Retail","seats":12,"renewal":"2026-02-28"}})");
    ASSERT_EQ(edited.status, 200) << edited.body;
    EXPECT_EQ(json::parse(data(edited)["fields"].get<std::string>())["seats"], 12);

    auto project = create(key_a, acme_path + "/projects",
                          {{"name", "Spring launch"}, {"dueAt", "2026-04-01"}});
    EXPECT_EQ(project["status"], "active");
    EXPECT_EQ(project["due_at"], "2026-04-01");
    EXPECT_EQ(project["description"], nullptr);
    EXPECT_EQ(data(call(key_a, "GET", acme_path + "/projects")).size(), 1u);

    // Archiving keeps the entity, out of the active list.
    EXPECT_EQ(data(call(key_a, "DELETE", acme_path))["status"], "archived");
    EXPECT_TRUE(data(call(key_a, "GET", "/entities?status=active")).empty());
    EXPECT_EQ(data(call(key_a, "GET", "/entities?status=archived&perPage=5")).size(), 1u);

    auto layer = call(key_a, "PUT", "/context/entity/" + id(acme),
                      R"({"overview":"Big retailer","preferences":"Short mails"})");
    ASSERT_EQ(layer.status, 200) << layer.body;
    // A later put of one section keeps the others.
    call(key_a, "PUT", "/context/entity/" + id(acme), R"({"history":"Renewed 2025"})");
    auto read = data(call(key_a, "GET", "/context/entity/" + id(acme)));
    EXPECT_EQ(read["overview"], "Big retailer");
    EXPECT_EQ(read["history"], "Renewed 2025");
    EXPECT_TRUE(read["updated_at"].is_string());
    EXPECT_EQ(data(call(key_a, "GET", "/context/project/" + id(project))), nullptr);
    EXPECT_EQ(data(call(key_b, "GET", "/context/institutional")), nullptr);

    auto profile = create(key_a, "/workspace-profiles",
                          {{"slug", "account-lead"},
                           {"name", "Account lead"},
                           {"skillPalette", {"client-report"}},
                           {"toolTypes", {"slack", "gmail"}},
                           {"isDefault", true}});
    EXPECT_EQ(profile["is_default"], 1);
    EXPECT_EQ(profile["source"], "custom");
    EXPECT_EQ(profile["skill_palette"], R"(["client-report"])");
    auto second = create(key_a, "/workspace-profiles",
                         {{"slug", "analyst"}, {"name", "Analyst"}, {"isDefault", true}});
    EXPECT_EQ(data(call(key_a, "GET", "/workspace-profiles/" + id(profile)))["is_default"], 0);
    EXPECT_EQ(
        call(key_a, "POST", "/workspace-profiles", R"({"slug":"analyst","name":"Again"})").status,
        409);

    EXPECT_EQ(data(call(key_a, "GET", "/workspace-profiles/me/current"))["profile"], nullptr);
    auto set = call(key_a, "PUT", "/workspace-profiles/me/current",
                    json({{"profileId", id(second)}}).dump());
    ASSERT_EQ(set.status, 200) << set.body;
    EXPECT_EQ(data(call(key_a, "GET", "/workspace-profiles/me/current"))["profile"]["slug"],
              "analyst");
    // The current profile is per user.
    auto other_user = gateway->create_key("alpha", "other@example.com");
    EXPECT_EQ(data(call(other_user, "GET", "/workspace-profiles/me/current"))["profile"], nullptr);
    EXPECT_EQ(call(key_a, "DELETE", "/workspace-profiles/" + id(second)).status, 200);
    EXPECT_EQ(data(call(key_a, "GET", "/workspace-profiles/me/current"))["profile"], nullptr);
}

TEST_F(KnowledgeWithoutModel, BodiesThatBreakTheRulesGet400NamingTheField) {
    create(key_a, "/entities/types",
           {{"slug", "matter"},
            {"labelSingular", "Matter"},
            {"labelPlural", "Matters"},
            {"schema",
             {{"opened", {{"label", "Opened"}, {"type", "date"}}},
              {"value", {{"label", "Value"}, {"type", "number"}}}}}});
    auto matter = create(key_a, "/entities", {{"entityType", "matter"}, {"name", "Case 1"}});
    auto matter_path = "/entities/" + id(matter);
    auto profile = create(key_a, "/workspace-profiles", {{"slug", "lawyer"}, {"name", "Lawyer"}});
    struct Case {
        std::string method, path, body, field;
    };
    std::vector<Case> cases = {
        {"POST", "/memory", R"({"scope":"galaxy","title":"t","summary":"s"})", "scope"},
        {"POST", "/memory", R"({"scope":"team","summary":"s"})", "title"},
        {"POST", "/memory", R"({"scope":"team","title":"t","summary":""})", "summary"},
        {"POST", "/memory", R"({"scope":"team","title":"t","summary":"s","importance":6})",
         "importance"},
        {"POST", "/memory", R"({"scope":"team","title":"t","summary":"s","importance":2.5})",
         "importance"},
        {"POST", "/memory", R"({"scope":"team","title":"t","summary":"s","tags":"a,b"})", "tags"},
        {"GET", "/memory?scope=galaxy", "", "scope"},
        {"GET", "/memory?limit=0", "", "limit"},
        {"GET", "/memory/events?limit=ten", "", "limit"},
        {"POST", "/memory/events", R"({"scope":"team","body":"b"})", "kind"},
        {"POST", "/memory/events",
         R"({"scope":"team","kind":"k","body":"b","occurredAt":"yesterday"})", "occurredAt"},
        {"POST", "/entities/types", R"({"slug":"x y","labelSingular":"A","labelPlural":"As"})",
         "slug"},
        {"POST", "/entities/types", R"({"slug":"thing","labelSingular":"A"})", "labelPlural"},
        {"POST", "/entities/types",
         R"({"slug":"thing","labelSingular":"A","labelPlural":"As","schema":{"k":{"label":"K","type":"colour"}}})",
         "schema.k.type"},
        {"POST", "/entities", R"({"entityType":"nosuch","name":"n"})", "entityType"},
        {"POST", "/entities", R"({"entityType":"matter","name":""})", "name"},
        {"POST", "/entities", R"({"entityType":"matter","name":"n","fields":{"colour":"red"}})",
         "fields.colour"},
        {"PUT", matter_path, R"({"fields":{"value":"lots"}})", "fields.value"},
        {"PUT", matter_path, R"({"fields":{"opened":"2025-02-30"}})", "fields.opened"},
        {"GET", "/entities?perPage=500", "", "perPage"},
        {"GET", "/entities?status=gone", "", "status"},
        {"POST", matter_path + "/projects", R"({"name":"p","dueAt":"next week"})", "dueAt"},
        {"POST", matter_path + "/projects", R"({"description":"no name"})", "name"},
        {"PUT", "/context/institutional", R"({"identity":5})", "identity"},
        {"PUT", "/context/entity/" + id(matter), R"({"overview":["x"]})", "overview"},
        {"POST", "/workspace-profiles", R"({"slug":"p2","name":"P","isDefault":"yes"})",
         "isDefault"},
        {"POST", "/workspace-profiles", R"({"slug":"p2","name":"P","skillPalette":[1]})",
         "skillPalette"},
        {"PUT", "/workspace-profiles/me/current", R"({"overrides":{}})", "profileId"},
        {"PUT", "/workspace-profiles/me/current",
         json({{"profileId", id(profile)}, {"overrides", "all"}}).dump(), "overrides"},
    };
    for (const auto& c : cases) {
        auto reply = call(key_a, c.method, c.path, c.body);
        EXPECT_EQ(reply.status, 400) << c.path << " " << c.body << " -> " << reply.body;
        EXPECT_NE(reply.body.find(c.field), std::string::npos)
            << c.path << " " << c.body << " -> " << reply.body;
    }
    EXPECT_EQ(data(call(key_a, "GET", matter_path))["fields"], R"({"opened":null,"value":null})");
}

TEST_F(KnowledgeWithoutModel, AnotherTenantsRecordsAnswer404) {
    create(key_a, "/entities/types",
           {{"slug", "account"}, {"labelSingular", "Account"}, {"labelPlural", "Accounts"}});
    auto account = create(key_a, "/entities", {{"entityType", "account"}, {"name", "Private"}});
    auto project = create(key_a, "/entities/" + id(account) + "/projects", {{"name", "Secret"}});
    auto entry = create(key_a, "/memory", {{"scope", "team"}, {"title", "Mine"}, {"summary", "s"}});
    auto profile = create(key_a, "/workspace-profiles", {{"slug", "mine"}, {"name", "Mine"}});
    call(key_a, "PUT", "/context/institutional", R"({"identity":"Alpha only"})");
    struct Case {
        std::string method, path, body;
    };
    std::vector<Case> cases = {
        {"GET", "/memory/" + id(entry), ""},
        {"PUT", "/memory/" + id(entry), R"({"title":"Stolen"})"},
        {"DELETE", "/memory/" + id(entry), ""},
        {"GET", "/entities/" + id(account), ""},
        {"PUT", "/entities/" + id(account), R"({"name":"Stolen"})"},
        {"DELETE", "/entities/" + id(account), ""},
        {"GET", "/entities/" + id(account) + "/projects", ""},
        {"POST", "/entities/" + id(account) + "/projects", R"({"name":"Stolen"})"},
        {"GET", "/context/entity/" + id(account), ""},
        {"PUT", "/context/entity/" + id(account), R"({"overview":"Stolen"})"},
        {"GET", "/context/project/" + id(project), ""},
        {"PUT", "/context/project/" + id(project), R"({"brief":"Stolen"})"},
        {"GET", "/context/preview?entityId=" + id(account), ""},
        {"GET", "/context/preview?projectId=" + id(project), ""},
        {"GET", "/workspace-profiles/" + id(profile), ""},
        {"PUT", "/workspace-profiles/" + id(profile), R"({"name":"Stolen"})"},
        {"DELETE", "/workspace-profiles/" + id(profile), ""},
        {"PUT", "/workspace-profiles/me/current", json({{"profileId", id(profile)}}).dump()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(key_b, c.method, c.path, c.body).status, 404) << c.method << " " << c.path;
    EXPECT_TRUE(data(call(key_b, "GET", "/memory")).empty());
    EXPECT_TRUE(data(call(key_b, "GET", "/entities")).empty());
    EXPECT_TRUE(data(call(key_b, "GET", "/entities/types")).empty());
    EXPECT_TRUE(data(call(key_b, "GET", "/workspace-profiles")).empty());
    EXPECT_EQ(data(call(key_b, "GET", "/context/preview"))["markdown"], "");
    EXPECT_EQ(data(call(key_a, "GET", "/entities/" + id(account)))["name"], "Private");
    EXPECT_EQ(data(call(key_a, "GET", "/memory/" + id(entry)))["title"], "Mine");
}

TEST_F(KnowledgeWithoutModel, SearchAndTagFiltersOrderByImportanceThenRecency) {
    auto key = gateway->create_key("searcher", "s@example.com");
    struct Seed {
        std::string scope, ref, title, summary;
        int importance;
        json tags;
    };
    std::vector<Seed> seeds = {
        {"entity", "e1", "Pricing call", "Acme wants volume discounts", 3, {"sales"}},
        {"entity",
         "e1",
         "Renewal risk",
         "Champion left; pricing under review",
         5,
         {"Risk", "sales"}},
        {"entity", "e2", "Kick-off", "Globex onboarding starts Monday", 4, {"onboarding"}},
        {"team", "", "Holiday rota", "Who covers support in December", 2, json::array()},
        {"team", "", "Café notes", "Prix du café discuté", 1, {"misc"}},
    };
    for (const auto& s : seeds) {
        json body = {{"scope", s.scope},
                     {"title", s.title},
                     {"summary", s.summary},
                     {"importance", s.importance},
                     {"tags", s.tags}};
        if (!s.ref.empty())
            body["scopeRef"] = s.ref;
        create(key, "/memory", body);
    }
    struct Case {
        std::string query;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases = {
        {"", {"Renewal risk", "Kick-off", "Pricing call", "Holiday rota", "Café notes"}},
        {"search=pricing", {"Renewal risk", "Pricing call"}}, // title or summary
        {"search=pric", {"Renewal risk", "Pricing call"}},    // a word's beginning
        {"search=acme%20volume", {"Pricing call"}},           // every word
        {"search=%22OR%22%20*", {}},                          // operators are plain words
        {"search=caf%C3%A9", {"Café notes"}},
        {"tag=risk", {"Renewal risk"}}, // ignoring case
        {"tag=sales&search=discounts", {"Pricing call"}},
        {"scope=entity&scopeRef=e1", {"Renewal risk", "Pricing call"}},
        {"scope=team", {"Holiday rota", "Café notes"}},
        {"limit=2", {"Renewal risk", "Kick-off"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(data(call(key, "GET", "/memory?" + c.query))), c.expected) << c.query;

    // An edited title is found by its new words only.
    auto list = data(call(key, "GET", "/memory?search=rota"));
    ASSERT_EQ(list.size(), 1u);
    call(key, "PUT", "/memory/" + id(list[0]), R"({"title":"Holiday schedule"})");
    EXPECT_TRUE(data(call(key, "GET", "/memory?search=rota")).empty());
    EXPECT_EQ(data(call(key, "GET", "/memory?search=schedule")).size(), 1u);
}

TEST_F(KnowledgeWithoutModel, ThePreviewAssemblesTheLayersInAFixedOrder) {
    auto key = gateway->create_key("preview", "p@example.com");
    create(key, "/entities/types", client_type);
    auto acme = create(key, "/entities",
                       {{"entityType", "client"},
                        {"name", "Acme"},
                        {"fields", {{"industry", "Retail"}, {"seats", 12}}}});
    auto project =
        create(key, "/entities/" + id(acme) + "/projects",
               {{"name", "Spring launch"}, {"description", "New line"}, {"dueAt", "2026-04-01"}});
    auto other = create(key, "/entities", {{"entityType", "client"}, {"name", "Globex"}});
    call(key, "PUT", "/context/institutional",
         R"({"identity":"Boutique agency","voice":"","caseStudies":"Won Initech"})");
    call(key, "PUT", "/context/entity/" + id(acme), R"({"overview":"Big retailer"})");
    call(key, "PUT", "/context/project/" + id(project), R"({"goals":"Ship by April"})");

    const std::string institution = "# Institution\n\n## Identity\n\nBoutique agency\n\n"
                                    "## Case studies\n\nWon Initech\n";
    const std::string entity = "# Entity: Acme (Client)\n\n## Fields\n\n- Industry: Retail\n"
                               "- Seats: 12\n\n## Overview\n\nBig retailer\n";
    const std::string project_text = "# Project: Spring launch\n\nStatus: active · Due "
                                     "2026-04-01\n\nNew line\n\n## Goals\n\nShip by April\n";
    struct Case {
        std::string query;
        std::string markdown;
        bool entity, project;
    };
    std::vector<Case> cases = {
        {"", institution, false, false},
        {"entityId=" + id(acme), institution + "\n" + entity, true, false},
        {"entityId=" + id(acme) + "&projectId=" + id(project),
         institution + "\n" + entity + "\n" + project_text, true, true},
        {"projectId=" + id(project), institution + "\n" + entity + "\n" + project_text, true, true},
    };
    for (const auto& c : cases) {
        auto reply = call(key, "GET", "/context/preview?" + c.query);
        ASSERT_EQ(reply.status, 200) << c.query << ": " << reply.body;
        EXPECT_EQ(data(reply)["markdown"], c.markdown) << c.query;
        EXPECT_EQ(data(reply)["hasInstitutional"], true);
        EXPECT_EQ(data(reply)["hasEntity"], c.entity) << c.query;
        EXPECT_EQ(data(reply)["hasProject"], c.project) << c.query;
    }
    // A project is previewed only with its own entity.
    EXPECT_EQ(
        call(key, "GET", "/context/preview?entityId=" + id(other) + "&projectId=" + id(project))
            .status,
        404);
}

TEST_F(KnowledgeWithoutModel, WithoutARoutedModelTheCompactorWritesADigest) {
    auto key = gateway->create_key("digest", "d@example.com");
    struct Event {
        std::string scope, ref, kind, body, at;
    };
    std::vector<Event> events = {
        {"entity", "e1", "call", "Called Acme about renewal\nlong notes",
         "2025-01-05T09:00:00.000Z"},
        {"entity", "e1", "email", "Sent the proposal", "2025-01-05T10:00:00.000Z"},
        {"entity", "e1", "call", "Follow-up call", "2025-01-06T09:00:00.000Z"},
        {"team", "", "note", "Office closed Friday", "2025-01-06T11:00:00.000Z"},
    };
    for (const auto& e : events) {
        json body = {{"scope", e.scope}, {"kind", e.kind}, {"body", e.body}, {"occurredAt", e.at}};
        if (!e.ref.empty())
            body["scopeRef"] = e.ref;
        create(key, "/memory/events", body);
    }
    auto run = call(key, "POST", "/memory/compact");
    ASSERT_EQ(run.status, 200) << run.body;
    EXPECT_EQ(data(run)["status"], "success") << run.body;

    auto entries = data(call(key, "GET", "/memory?scope=entity&scopeRef=e1"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["title"], "3 events in entity e1");
    EXPECT_EQ(entries[0]["summary"],
              "Events from 2025-01-05T09:00:00.000Z to 2025-01-06T09:00:00.000Z.\n\n"
              "## call (2)\n- Called Acme about renewal\n- Follow-up call\n\n"
              "## email (1)\n- Sent the proposal\n");
    EXPECT_EQ(entries[0]["tags"], R"(["call","email"])");
    EXPECT_EQ(entries[0]["source"], "compactor");
    EXPECT_EQ(titles(data(call(key, "GET", "/memory?scope=team"))),
              std::vector<std::string>{"1 event in team"});

    // Every event is kept, stamped and linked to the entry it went into.
    auto kept = data(call(key, "GET", "/memory/events?scope=entity"));
    ASSERT_EQ(kept.size(), 3u);
    for (const auto& event : kept) {
        EXPECT_TRUE(event["compressed_at"].is_string());
        EXPECT_EQ(event["entry_id"], entries[0]["id"]);
    }
    // A second run has nothing new to fold.
    call(key, "POST", "/memory/compact");
    EXPECT_EQ(data(call(key, "GET", "/memory")).size(), 2u);
}

TEST_F(KnowledgeWithModel, TheCompactorSummarisesEachScopeThroughTheDefaultModel) {
    create(key_a, "/memory/events",
           {{"scope", "project"},
            {"scopeRef", "p1"},
            {"kind", "decision"},
            {"body", "Launch moved to May"},
            {"source", "workflow"}});
    create(
        key_a, "/memory/events",
        {{"scope", "project"}, {"scopeRef", "p1"}, {"kind", "note"}, {"body", "Budget approved"}});
    create(key_b, "/memory/events", {{"scope", "team"}, {"kind", "note"}, {"body", "Not alpha's"}});
    provider->script(ScriptedProvider::completion(
        "## Launch timing\n\nThe launch moved to **May**; the budget is approved.", 40, 12));

    auto run = call(key_a, "POST", "/memory/compact");
    ASSERT_EQ(run.status, 200) << run.body;
    EXPECT_EQ(data(run)["status"], "success") << run.body;

    auto requests = provider->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["model"], "scripted-model");
    auto prompt = requests[0]["messages"][1]["content"].get<std::string>();
    EXPECT_NE(prompt.find("[decision] (workflow): Launch moved to May"), std::string::npos)
        << prompt;
    EXPECT_EQ(prompt.find("Not alpha's"), std::string::npos);

    auto entries = data(call(key_a, "GET", "/memory?scope=project&scopeRef=p1"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["title"], "Launch timing");
    EXPECT_EQ(entries[0]["summary"], "The launch moved to **May**; the budget is approved.");
    EXPECT_EQ(entries[0]["tags"], R"(["decision","note"])");
    for (const auto& event : data(call(key_a, "GET", "/memory/events")))
        EXPECT_EQ(event["entry_id"], entries[0]["id"]);
    // The other tenant's event waits for its own compaction.
    EXPECT_EQ(data(call(key_b, "GET", "/memory/events"))[0]["compressed_at"], nullptr);

    // A failing model folds nothing: the events stay uncompressed for the next run.
    create(key_a, "/memory/events", {{"scope", "team"}, {"kind", "note"}, {"body", "Later"}});
    provider->script({500, R"({"error":{"message":"down"}})"});
    auto failed = call(key_a, "POST", "/memory/compact");
    EXPECT_EQ(data(failed)["status"], "error") << failed.body;
    EXPECT_EQ(data(call(key_a, "GET", "/memory/events?scope=team"))[0]["compressed_at"], nullptr);
}

} // namespace

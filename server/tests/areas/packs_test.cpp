// Pack installs in process: the built-in pack on an empty tenant, a second
// install that creates nothing, records the tenant changed after an install
// kept as they are, and broken packs refused with their member path before
// anything is written.
#include "support/gateway_suite.hpp"

#include <gtest/gtest.h>

using namespace zenlark::fixture;
using json = nlohmann::json;

namespace {

// Fixture for the pack tests. One gateway on one temporary directory serves every test in the
// suite, so each test works in a tenant of its own. `gateway` is not declared here; it comes from
// GatewaySuite and is set and freed by the two suite hooks below.
class Packs : public GatewaySuite {
  protected:
    // Runs once before the first test. The TempDir must exist first because the gateway is built
    // on its path.
    static void SetUpTestSuite() {
        dir = new TempDir();
        gateway = new InProcessGateway(dir->path());
    }
    // Frees in the reverse order of creation, so the gateway is gone before the TempDir it was
    // built on is deleted.
    static void TearDownTestSuite() {
        delete gateway;
        delete dir;
    }

    // Each test installs into a tenant of its own.
    static std::string new_tenant(const std::string& name) {
        return gateway->create_key(name, name + "@example.com");
    }
    // Returns the content of the first catalogue entry. BuiltInPackInstallsOnAnEmptyTenant shows
    // the catalogue holds exactly one pack. A non-200 reply only records a failure here; it does
    // not stop the test.
    static json builtin_pack(const std::string& key) {
        auto reply = call(key, "GET", "/packs");
        EXPECT_EQ(reply.status, 200) << reply.body;
        return data(reply)[0]["content"];
    }
    // Sends the pack as a serialized JSON body and returns the raw reply, so callers can check a
    // 400 and its message as well as a 200.
    static HttpReply install(const std::string& key, const json& pack) {
        return call(key, "POST", "/packs/install", pack.dump());
    }
    // Linear scan that returns the first record whose slug matches. With no match it records a
    // non-fatal failure and returns an empty json, so the test carries on and fails on later
    // comparisons.
    static json by_slug(const json& list, const std::string& slug) {
        for (const auto& item : list)
            if (item["slug"] == slug)
                return item;
        ADD_FAILURE() << "no record with slug " << slug;
        return json();
    }
    // Each warning must be a string, because get<std::string> is called on it. The text only has
    // to appear somewhere inside a warning, so callers pass a fragment rather than the full
    // sentence.
    static bool has_warning(const json& reply, const std::string& text) {
        for (const auto& warning : reply["warnings"])
            if (warning.get<std::string>().find(text) != std::string::npos)
                return true;
        return false;
    }

    // Installed profiles name the pack they came from, which differs too.
    static json without_ids(json record) {
        for (auto member :
             {"id", "tenant_id", "created_at", "updated_at", "published_at", "pack_slug"})
            record.erase(member);
        return record;
    }

    // What each kind of record looks like on a tenant, without ids and times.
    static json set_up(const std::string& key) {
        // Reads the data member of the parsed body without checking the status, so a failed read
        // shows up as a mismatch in the final comparison.
        auto call_data = [&](const std::string& path) {
            auto reply = call(key, "GET", path);
            return reply.json()["data"];
        };
        json out = json::object();
        // List endpoints give arrays and are stripped record by record. The institutional context
        // is a single object, so only its updated_at is removed.
        for (const auto* path :
             {"/entities/types", "/workspace-profiles", "/automations", "/context/institutional"}) {
            auto value = call_data(path);
            if (value.is_array())
                for (auto& record : value)
                    record = without_ids(record);
            else
                value.erase("updated_at");
            out[path] = value;
        }
        // Skills by slug with their prompts; workflow steps by the slug of their skill.
        std::map<std::string, std::string> slugs;
        // Skill ids differ between tenants. The id-to-slug map lets workflow steps be compared by
        // slug, and each skill is represented only by its latest system prompt, keyed by slug.
        for (const auto& skill : call_data("/skills")) {
            slugs[skill["id"]] = skill["slug"];
            auto detail = call_data("/skills/" + skill["id"].get<std::string>());
            out["skills"][skill["slug"].get<std::string>()] =
                detail["latestVersion"]["system_prompt"];
        }
        // Each workflow is copied, and its step skill ids are swapped for slugs through the map.
        // An id missing from the map turns into an empty string, because map operator[] inserts a
        // default value.
        for (auto workflow : call_data("/workflows")) {
            for (auto& step : workflow["steps"]) {
                step["skill_id"] = slugs[step["skill_id"]];
                step.erase("id");
            }
            out["workflows"].push_back(without_ids(workflow));
        }
        return out;
    }

    // Only the directory is declared here; the gateway pointer lives in GatewaySuite.
    static inline TempDir* dir = nullptr;
};

TEST_F(Packs, BuiltInPackInstallsOnAnEmptyTenant) {
    auto key = new_tenant("fresh");
    auto catalogue = data(call(key, "GET", "/packs"));
    // A fresh tenant sees exactly one pack in the catalogue.
    ASSERT_EQ(catalogue.size(), 1u);
    EXPECT_EQ(catalogue[0]["slug"], "marketing-agency");
    EXPECT_EQ(catalogue[0]["icon"], "megaphone");
    // The advertised stats match the created counts checked after the install, so the catalogue
    // summary and what the install writes agree.
    EXPECT_EQ(catalogue[0]["stats"],
              json({{"profiles", 5}, {"skills", 17}, {"workflows", 1}, {"automations", 2}}));

    auto reply = install(key, catalogue[0]["content"]);
    ASSERT_EQ(reply.status, 200) << reply.body;
    auto result = data(reply);
    EXPECT_EQ(result["packSlug"], "marketing-agency");
    // Entity type and institutional context are booleans, because there is at most one of each.
    // The other four members are counts of records created.
    EXPECT_EQ(result["created"], json({{"entityType", true},
                                       {"institutional", true},
                                       {"profiles", 5},
                                       {"skills", 17},
                                       {"workflows", 1},
                                       {"automations", 2}}));
    // No connector is installed, so each recommended tool is named.
    EXPECT_EQ(result["warnings"].size(), 4u) << result["warnings"];
    EXPECT_TRUE(has_warning(result, "\"google-drive\" has no connector"));

    // The entity type carries its schema through the install, down to a field's placeholder text.
    auto type = by_slug(data(call(key, "GET", "/entities/types")), "client");
    EXPECT_EQ(type["label_plural"], "Clients");
    EXPECT_EQ(type["schema"]["primaryPlatforms"]["placeholder"], "Meta, Google, TikTok");
    auto context = data(call(key, "GET", "/context/institutional"));
    // rfind with position 0 is a starts-with test: the identity text begins with that heading.
    EXPECT_EQ(context["identity"].get<std::string>().rfind("# Agency identity", 0), 0u);
    EXPECT_NE(context["case_studies"].get<std::string>().find("replace"), std::string::npos);

    auto profiles = data(call(key, "GET", "/workspace-profiles"));
    auto manager = by_slug(profiles, "account-manager");
    // is_default comes back as the integer 1, not a JSON boolean, so the comparison uses 1.
    EXPECT_EQ(manager["is_default"], 1);
    EXPECT_EQ(manager["source"], "pack");
    EXPECT_EQ(manager["pack_slug"], "marketing-agency");

    // Automations wait paused in their own zone; the workflow runs the pack's skills in order.
    for (const auto& automation : data(call(key, "GET", "/automations"))) {
        EXPECT_EQ(automation["status"], "paused");
        EXPECT_EQ(automation["schedule_timezone"], "America/New_York");
    }
    auto skills = data(call(key, "GET", "/skills"));
    // The workflow is installed active, while the automations above stay paused.
    auto workflow = by_slug(data(call(key, "GET", "/workflows")), "monthly-client-report");
    EXPECT_EQ(workflow["status"], "active");
    ASSERT_EQ(workflow["steps"].size(), 2u);
    // Steps name skills by slug in the pack. On the tenant they hold the ids of the skills the
    // install created, in the pack's order.
    EXPECT_EQ(workflow["steps"][0]["skill_id"], by_slug(skills, "full-campaign-audit")["id"]);
    EXPECT_EQ(workflow["steps"][1]["skill_id"], by_slug(skills, "client-report-generator")["id"]);
    // The template keeps {{prev.output}} literally; the install does not expand it.
    EXPECT_EQ(workflow["steps"][1]["input_template"],
              "Use this audit output to draft the client report:\n\n{{prev.output}}");
}

TEST_F(Packs, ASecondInstallCreatesNothingAndKeepsTheTenantsChanges) {
    auto key = new_tenant("returning");
    // The same pack object is sent twice, so the second install sees identical content.
    auto pack = builtin_pack(key);
    ASSERT_EQ(install(key, pack).status, 200);

    // The tenant edits a skill's prompt, an automation's schedule and status, and its context.
    auto skill = by_slug(data(call(key, "GET", "/skills")), "qbr-prep");
    std::string skill_path = "/skills/" + skill["id"].get<std::string>();
    // The edit is a new skill version, so the test checks that a reinstall does not replace the
    // latest version.
    create(key, skill_path + "/versions", {{"systemPrompt", "Our own QBR prompt"}});
    auto automation = by_slug(data(call(key, "GET", "/automations")), "morning-performance-pulse");
    std::string automation_path = "/automations/" + automation["id"].get<std::string>();
    ASSERT_EQ(
        call(key, "PUT", automation_path, json({{"scheduleCron", "0 9 * * 1"}}).dump()).status,
        200);
    // Moves the automation from paused, as installed, to active. The reinstall must not put it
    // back to paused.
    ASSERT_EQ(call(key, "POST", automation_path + "/activate").status, 200);
    ASSERT_EQ(call(key, "PUT", "/context/institutional", json({{"voice", "Ours"}}).dump()).status,
              200);

    auto reply = install(key, pack);
    ASSERT_EQ(reply.status, 200) << reply.body;
    auto result = data(reply);
    // Nothing is created on the second install: both booleans are false and every count is zero.
    EXPECT_EQ(result["created"], json({{"entityType", false},
                                       {"institutional", false},
                                       {"profiles", 0},
                                       {"skills", 0},
                                       {"workflows", 0},
                                       {"automations", 0}}));
    EXPECT_TRUE(has_warning(result, "skill \"qbr-prep\" already exists and was kept as it is"));
    EXPECT_TRUE(has_warning(result, "automation \"morning-performance-pulse\" already exists"));
    EXPECT_TRUE(has_warning(result, "entity type \"client\" already exists"));
    EXPECT_TRUE(has_warning(result, "institutional context is already customized"));
    // 1 entity type, 5 profiles, 17 skills, 1 workflow, 2 automations, 1 context, 4 tools.
    EXPECT_EQ(result["warnings"].size(), 31u) << result["warnings"];

    // The latest version is still the tenant's prompt, not the pack's.
    EXPECT_EQ(data(call(key, "GET", skill_path))["latestVersion"]["system_prompt"],
              "Our own QBR prompt");
    auto kept = data(call(key, "GET", automation_path));
    EXPECT_EQ(kept["schedule_cron"], "0 9 * * 1");
    EXPECT_EQ(kept["status"], "active");
    EXPECT_EQ(data(call(key, "GET", "/context/institutional"))["voice"], "Ours");
    // The counts are unchanged, so the reinstall neither duplicated skills nor automations.
    EXPECT_EQ(data(call(key, "GET", "/skills")).size(), 17u);
    EXPECT_EQ(data(call(key, "GET", "/automations")).size(), 2u);
}

TEST_F(Packs, ReferencesResolveToTheTenantsSkillsAndTheTenantsDefaultStays) {
    auto key = new_tenant("own-skills");
    // This skill exists only on the tenant. The pack below names it by slug but does not define
    // it.
    create(key, "/skills",
           {{"name", "House style"}, {"slug", "house-style"}, {"systemPrompt", "x"}});
    // The tenant already has a default profile before the pack asks for one.
    create(key, "/workspace-profiles", {{"slug", "mine"}, {"name", "Mine"}, {"isDefault", true}});
    // The pack has no skills member. Its palette and workflow step can only resolve against the
    // tenant's own "house-style", and the 200 reply shows they do.
    json pack = {{"spec", "zenlark-pack/v1"},
                 {"slug", "tiny"},
                 {"name", "Tiny"},
                 {"profiles",
                  {{{"slug", "writer"},
                    {"name", "Writer"},
                    {"skillPalette", {"house-style"}},
                    {"isDefault", true}}}},
                 {"workflows",
                  {{{"slug", "polish"},
                    {"name", "Polish"},
                    {"pattern", "sequential"},
                    {"steps", {{{"skillSlug", "house-style"}}}}}}}};
    auto reply = install(key, pack);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(data(reply)["created"]["workflows"], 1);
    // The pack's isDefault is not applied over the tenant's existing default; a warning names the
    // profile instead.
    EXPECT_TRUE(has_warning(data(reply), "\"writer\" was not made the default"));
    auto profiles = data(call(key, "GET", "/workspace-profiles"));
    EXPECT_EQ(by_slug(profiles, "mine")["is_default"], 1);
    EXPECT_EQ(by_slug(profiles, "writer")["is_default"], 0);
}

TEST_F(Packs, BrokenPacksAreRefusedWithTheirPathAndWriteNothing) {
    auto key = new_tenant("broken");
    // Valid as it stands; each case breaks one member. The skill comes first,
    // so a refusal after it shows that nothing was written.
    const json valid = {
        {"spec", "zenlark-pack/v1"},
        {"slug", "small"},
        {"name", "Small"},
        {"entity", {{"slug", "matter"}, {"labelSingular", "Matter"}, {"labelPlural", "Matters"}}},
        {"institutional", {{"identity", "We are small."}}},
        {"skills", {{{"slug", "draft"}, {"name", "Draft"}, {"systemPrompt", "Draft it."}}}},
        {"profiles", {{{"slug", "lead"}, {"name", "Lead"}, {"skillPalette", {"draft"}}}}},
        {"workflows",
         {{{"slug", "flow"},
           {"name", "Flow"},
           {"pattern", "sequential"},
           {"steps", {{{"skillSlug", "draft"}}, {{"skillSlug", "draft"}}}}}}},
        {"automations",
         {{{"slug", "nightly"},
           {"name", "Nightly"},
           {"systemPrompt", "Run."},
           {"scheduleCron", "0 2 * * *"},
           {"scheduleTimezone", "Europe/Berlin"}}}},
        {"recommendedTools", {"slack"}}};
    // One broken variant of the valid pack, with the substring its 400 body must contain.
    struct Case {
        std::string name;
        json patch; // a JSON merge patch over the valid pack
        std::string expected;
    };
    // merge_patch replaces arrays whole and deletes members set to null. So "entity without
    // plural" drops only labelPlural and keeps the other entity members, while each skills,
    // profiles, workflows or automations patch swaps in its own full list. Messages carry the
    // member path, for example skills[1].slug or workflows[0].steps[1].skillSlug.
    const std::vector<Case> cases = {
        {"other format", {{"spec", "zenlark-pack/v2"}}, "spec must be \"zenlark-pack/v1\""},
        {"pack slug in capitals", {{"slug", "Small"}}, "slug must be"},
        {"entity without plural", {{"entity", {{"labelPlural", nullptr}}}}, "entity.labelPlural"},
        {"context not text", {{"institutional", {{"voice", 3}}}}, "institutional.voice"},
        {"skills not a list", {{"skills", "draft"}}, "skills must be an array"},
        {"skill slug with underscore",
         {{"skills", {{{"slug", "bad_slug"}, {"name", "D"}, {"systemPrompt", "x"}}}}},
         "skills[0].slug"},
        {"skill slug twice",
         {{"skills",
           {{{"slug", "draft"}, {"name", "D"}, {"systemPrompt", "x"}},
            {{"slug", "draft"}, {"name", "E"}, {"systemPrompt", "y"}}}}},
         "skills[1].slug \"draft\" is used twice"},
        {"palette names no skill",
         {{"profiles",
           {{{"slug", "lead"}, {"name", "Lead"}, {"skillPalette", {"draft", "ghost"}}}}}},
         "profiles[0].skillPalette[1] names no skill"},
        {"step names no skill",
         {{"workflows",
           {{{"slug", "flow"},
             {"name", "Flow"},
             {"pattern", "sequential"},
             {"steps", {{{"skillSlug", "draft"}}, {{"skillSlug", "ghost"}}}}}}}},
         "workflows[0].steps[1].skillSlug names no skill"},
        {"step without skill",
         {{"workflows",
           {{{"slug", "flow"},
             {"name", "Flow"},
             {"pattern", "sequential"},
             {"steps", {json::object()}}}}}},
         "workflows[0].steps[0].skillSlug is required"},
        {"cron out of range",
         {{"automations",
           {{{"slug", "nightly"},
             {"name", "N"},
             {"systemPrompt", "Run."},
             {"scheduleCron", "61 2 * * *"}}}}},
         "automations[0].scheduleCron"},
        {"unknown zone",
         {{"automations",
           {{{"slug", "nightly"},
             {"name", "N"},
             {"systemPrompt", "Run."},
             {"scheduleCron", "0 2 * * *"},
             {"scheduleTimezone", "Mars/Olympus"}}}}},
         "automations[0].scheduleTimezone"},
        {"automation without slug",
         {{"automations",
           {{{"name", "N"}, {"systemPrompt", "Run."}, {"scheduleCron", "0 2 * * *"}}}}},
         "automations[0].slug is required"},
        {"tools not texts", {{"recommendedTools", {1}}}, "recommendedTools must be an array"},
    };
    // Every case checks both the status and the message; each case is named in its failure output.
    for (const auto& c : cases) {
        // merge_patch changes the object in place, so each case patches a fresh copy of the valid
        // pack.
        auto pack = valid;
        pack.merge_patch(c.patch);
        auto reply = install(key, pack);
        EXPECT_EQ(reply.status, 400) << c.name;
        EXPECT_NE(reply.body.find(c.expected), std::string::npos) << c.name << ": " << reply.body;
    }
    // After all the refusals, every collection on this tenant is still empty. A refusal after the
    // skill was accepted would otherwise leave that skill behind.
    for (const auto* path :
         {"/skills", "/entities/types", "/workspace-profiles", "/workflows", "/automations"})
        EXPECT_TRUE(data(call(key, "GET", path)).empty()) << path;
    // With nothing written, the institutional context reads back as null.
    EXPECT_TRUE(data(call(key, "GET", "/context/institutional")).is_null());

    // The same pack unbroken installs.
    EXPECT_EQ(install(key, valid).status, 200);
}

TEST_F(Packs, AnExportedSetUpInstallsTheSameRecordsOnAnEmptyTenant) {
    auto source = new_tenant("exporter");
    // The source tenant gets the built-in pack, and then two changes of its own below.
    ASSERT_EQ(install(source, builtin_pack(source)).status, 200);
    // A record made by hand, without a slug, and a context the tenant wrote.
    create(source, "/automations",
           {{"name", "Hand Made!"}, {"systemPrompt", "x"}, {"scheduleCron", "5 4 * * *"}});
    // The tenant's own context edit must travel in the export.
    ASSERT_EQ(
        call(source, "PUT", "/context/institutional", json({{"voice", "Ours"}}).dump()).status,
        200);

    // The export reply's data is itself a pack, installed on the target exactly as returned.
    auto exported = call(source, "GET", "/packs/export");
    ASSERT_EQ(exported.status, 200) << exported.body;
    auto target = new_tenant("importer");
    // Created automations are 3: the pack's 2 plus the hand-made one. Skills stay at the pack's
    // 17.
    auto reply = install(target, data(exported));
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(data(reply)["created"]["skills"], 17);
    EXPECT_EQ(data(reply)["created"]["automations"], 3);
    // Both tenants are reduced to the same comparable shape, with ids, tenant ids and times
    // removed.
    auto copied = set_up(target), original = set_up(source);
    // The export names the hand-made automation after its name.
    auto& hand_made = original["/automations"].back();
    EXPECT_TRUE(hand_made["slug"].is_null());
    hand_made["slug"] = "hand-made";
    // Apart from that slug, the copy equals the original in every kind of record compared.
    EXPECT_EQ(copied, original);
}

} // namespace

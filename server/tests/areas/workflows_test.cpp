// Workflows through the real binary over real HTTP, with a scripted provider
// that echoes what each step was sent ("[system] user") and answers the QA
// judge from a list: step chaining, fan-out with its bound, the QA loop,
// failures, cancelling, a restart mid-run, validation and tenant isolation.
#include "support/scripted_provider.hpp"
#include "support/test_support.hpp"

#include <deque>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace zenlark::fixture;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// A new directory, provider and Gateway are created for every test, so each test starts with an
// empty database and no provider requests.
class Workflows : public ::testing::Test {
  protected:
    // Both tenants' keys are created before the Gateway starts. Every provider request is answered
    // through answer().
    void SetUp() override {
        key = GatewayProcess::create_key(dir.path());
        other_key = GatewayProcess::create_key(dir.path(), "other", "other@example.com");
        provider.respond_with([this](const json& request) { return answer(request); });
        start();
    }
    // Held replies are released before the Gateway is stopped, so no request stays held while it
    // shuts down.
    void TearDown() override {
        provider.release();
        gateway.reset();
    }
    // Can be called again after gateway.reset() to restart on the same directory. This is how the
    // budget and restart tests pick up a changed settings.json.
    void start() {
        gateway = std::make_unique<GatewayProcess>(
            dir.path(), std::vector<std::string>{},
            std::map<std::string, std::string>{{"ZENLARK_UPSTREAM_URL", provider.url()},
                                               {"ZENLARK_RUN_MODEL", "scripted-model"}});
    }

    // Skill prompts start with "skill:"; any other system message is the judge's.
    ScriptedProvider::Reply answer(const json& request) {
        // messages[0] is the system prompt and messages[1] is the user input. A step's reply is
        // "[skill:slug] input", costing 10 prompt and 5 completion tokens. The judge gets the next
        // queued score, or "5" once the queue is empty, costing 7 and 1 tokens.
        std::string system = request["messages"][0]["content"];
        std::string user = request["messages"][1]["content"];
        if (system.rfind("skill:", 0) == 0)
            return ScriptedProvider::completion("[" + system + "] " + user, 10, 5);
        // The provider's thread takes scores while the test thread may be assigning them.
        std::lock_guard lock(judge_mutex);
        std::string score = judge_replies.empty() ? "5" : judge_replies.front();
        if (!judge_replies.empty())
            judge_replies.pop_front();
        return ScriptedProvider::completion(score, 7, 1);
    }

    // An empty `as` uses the main tenant's key. A null body is sent as no body.
    HttpReply call(const std::string& method, const std::string& path, const json& body = nullptr,
                   const std::string& as = {}) {
        auto headers = bearer(as.empty() ? key : as);
        headers["Content-Type"] = "application/json";
        return gateway->request(method, path, headers, body.is_null() ? "" : body.dump());
    }
    // The "skill:" prefix on the system prompt is what makes answer() treat a request as a step
    // rather than as the judge.
    std::string create_skill(const std::string& slug, const std::string& as = {}) {
        auto reply = call("POST", "/skills",
                          {{"name", slug}, {"slug", slug}, {"systemPrompt", "skill:" + slug}}, as);
        EXPECT_EQ(reply.status, 201) << reply.body;
        return reply.json()["data"]["id"];
    }
    // Steps as (name, template) pairs, each with its own new skill.
    std::string create_workflow(const std::string& pattern,
                                const std::vector<std::pair<std::string, std::string>>& steps,
                                const json& config = json::object()) {
        // An empty template leaves inputTemplate out of the step. The workflow slug "wf-N" comes
        // from the same counter as the skill slugs, so no two slugs repeat within a test.
        auto list = json::array();
        for (const auto& [name, input_template] : steps) {
            json step = {{"name", name}, {"skillId", create_skill(slug_for(name))}};
            if (!input_template.empty())
                step["inputTemplate"] = input_template;
            list.push_back(step);
        }
        auto reply = call("POST", "/workflows",
                          {{"slug", "wf-" + std::to_string(++created)},
                           {"name", "Flow"},
                           {"pattern", pattern},
                           {"config", config},
                           {"steps", list}});
        EXPECT_EQ(reply.status, 201) << reply.body;
        return reply.json()["data"]["id"];
    }
    // For example, "Draft" with created at 0 gives "s-1-draft". Any character that is not a letter
    // or digit becomes "-".
    std::string slug_for(const std::string& name) {
        std::string slug = "s-" + std::to_string(++created) + "-";
        for (char c : name)
            slug += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : '-';
        return slug;
    }
    // The run is synchronous and answers 200 even when the run ends in error or is cancelled. Its
    // status is in the body.
    json run(const std::string& workflow, const std::string& input) {
        auto reply = call("POST", "/workflows/" + workflow + "/run", {{"input", input}});
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json()["data"];
    }
    // Runs on its own thread and captures this, so the future must be collected before the test
    // ends.
    std::future<json> run_in_background(const std::string& workflow, const std::string& input) {
        return std::async(std::launch::async, [=, this] { return run(workflow, input); });
    }
    json detail(const std::string& workflow, const std::string& run_id) {
        auto reply = call("GET", "/workflows/" + workflow + "/runs/" + run_id);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json()["data"];
    }
    // Expects exactly one run and returns its detail, including the steps.
    json only_run(const std::string& workflow) {
        auto runs = call("GET", "/workflows/" + workflow + "/runs").json()["data"];
        EXPECT_EQ(runs.size(), 1u);
        return detail(workflow, runs.at(0)["id"]);
    }
    bool eventually(const std::function<bool()>& check) {
        for (auto until = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms))
            if (check())
                return true;
        return false;
    }

    TempDir dir;
    ScriptedProvider provider;
    std::string key, other_key;
    std::unique_ptr<GatewayProcess> gateway;
    std::mutex judge_mutex;
    std::deque<std::string> judge_replies;
    int created = 0;
};

// Templates are filled once, as plain text. Template syntax inside the input is not expanded
// again, and the unknown {{tone}} is left as written.
TEST_F(Workflows, SequentialStepReadsThePreviousOutputAndTemplatesAreFilledAsPlainText) {
    auto workflow = create_workflow(
        "sequential", {{"Draft", "Draft: {{input}}"}, {"Polish", "{{prev.output}} | {{tone}}"}});
    // The input holds template syntax of its own; it must reach the model as written.
    auto reply = run(workflow, "notes {{prev.output}}");
    ASSERT_EQ(reply["status"], "success") << reply.dump();

    auto record = only_run(workflow);
    const auto& steps = record["steps"];
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0]["input"], "Draft: notes {{prev.output}}");
    // The second step's input is the first step's output with " | {{tone}}" after it.
    EXPECT_EQ(steps[1]["input"], steps[0]["output"].get<std::string>() + " | {{tone}}");
    EXPECT_EQ(reply["finalOutput"], steps[1]["output"]);
    EXPECT_EQ(record["final_output"], steps[1]["output"]);
    EXPECT_EQ(steps[1]["model_used"], "scripted-model");
    // 2 steps × (10 prompt + 5 completion) = 30 tokens.
    EXPECT_EQ(record["tokens_total"], 30);
    EXPECT_EQ(record["workflow_id"], workflow);

    // This listing covers runs across all of the tenant's workflows.
    auto all = call("GET", "/workflows/runs?limit=5").json()["data"];
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]["workflow_name"], "Flow");
    EXPECT_EQ(all[0]["final_output"], steps[1]["output"]);
    // Usage is the tenant's, as for a chat request.
    auto usage = call("GET", "/tenants/current/usage").json()["data"];
    EXPECT_NE(usage.dump().find("scripted-model"), std::string::npos) << usage.dump();
}

TEST_F(Workflows, ParallelStepsOverlapUpToTheBoundAndJoinInStepOrder) {
    struct Case {
        json config;
        size_t at_once;
    };
    // Without config, all 3 steps run at once. With maxParallel 2, only 2 reach the held provider.
    for (const auto& [config, at_once] : {Case{json::object(), 3}, Case{{{"maxParallel", 2}}, 2}}) {
        SCOPED_TRACE(config.dump());
        provider.hold();
        auto before = provider.requests().size();
        auto workflow = create_workflow("parallel", {{"A", ""}, {"B", ""}, {"C", ""}}, config);
        auto pending = run_in_background(workflow, "topic");
        // Held replies: every step that is under way at once has arrived.
        ASSERT_TRUE(provider.wait_for_requests(before + at_once, 10s));
        // After the expected requests arrive, the test waits a little longer and checks no further
        // step was started.
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(provider.requests().size(), before + at_once);
        provider.release();
        auto reply = pending.get();
        ASSERT_EQ(reply["status"], "success") << reply.dump();
        std::string joined;
        auto steps = only_run(workflow)["steps"];
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(steps[i]["position"], i);
            EXPECT_EQ(steps[i]["input"], "topic");
            // The final output is "## A\n\n" plus A's output, then "\n\n## B…" and so on, joined
            // in step order whatever order the steps finished in.
            joined += (i ? "\n\n" : "") + std::string("## ") + "ABC"[i] + "\n\n" +
                      steps[i]["output"].get<std::string>();
        }
        EXPECT_EQ(reply["finalOutput"], joined);
    }
}

TEST_F(Workflows, QaLoopRetriesUntilTheJudgeScoresHighEnough) {
    struct Case {
        std::vector<std::string> judge;
        json config;
        std::vector<double> scores;
        bool malformed_noted;
    };
    // In the first case, "2" fails the default threshold and the retry's "5" passes. " 3 " counts
    // as 3 despite its spaces, while "4.5" and "Score: 4" count as 0.
    const std::vector<Case> cases = {
        {{"2", "5"}, json::object(), {2, 5}, false},
        // Only a bare digit counts; anything else is 0 and is noted on the step.
        {{"Score: 4", "4"}, json::object(), {0, 4}, true},
        {{"4.5", " 3 "}, {{"minScore", 3}}, {0, 3}, true},
        // The retries run out: the last attempt's output goes on.
        {{"1", "1"}, {{"maxRetries", 1}}, {1, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.judge[0]);
        {
            std::lock_guard lock(judge_mutex);
            // Assigned under the lock, because the provider's thread reads the queue.
            judge_replies.assign(c.judge.begin(), c.judge.end());
        }
        auto workflow = create_workflow("qa_loop", {{"Write", ""}}, c.config);
        auto reply = run(workflow, "brief");
        ASSERT_EQ(reply["status"], "success") << reply.dump();
        auto steps = only_run(workflow)["steps"];
        ASSERT_EQ(steps.size(), c.scores.size()) << steps.dump();
        for (size_t i = 0; i < steps.size(); ++i) {
            // Each attempt is recorded as its own step: attempts are numbered from 0, all at
            // position 0, and every attempt stays "success".
            EXPECT_EQ(steps[i]["attempt"], i);
            EXPECT_EQ(steps[i]["position"], 0);
            EXPECT_EQ(steps[i]["qa_score"], c.scores[i]);
            EXPECT_EQ(steps[i]["status"], "success");
        }
        // Only the first attempt carries a message, and only when its score was malformed.
        EXPECT_EQ(steps[0]["error_message"].is_string(), c.malformed_noted) << steps.dump();
        EXPECT_EQ(reply["finalOutput"], steps.back()["output"]);
    }
}

TEST_F(Workflows, AFailingStepFailsTheRunWithItsMessage) {
    auto workflow = create_workflow("sequential", {{"First", ""}, {"Second", ""}, {"Third", ""}});
    // The first step gets the scripted "fine" and the second step gets the 500. The third step
    // never runs, so only two steps are recorded.
    provider.script(ScriptedProvider::completion("fine", 1, 1));
    provider.script({500, R"({"error":"upstream exploded"})"});
    auto reply = run(workflow, "x");
    EXPECT_EQ(reply["status"], "error");
    std::string error = reply["error"];
    EXPECT_NE(error.find("Second"), std::string::npos) << error;
    EXPECT_NE(error.find("upstream exploded"), std::string::npos) << error;
    auto record = only_run(workflow);
    ASSERT_EQ(record["steps"].size(), 2u);
    EXPECT_EQ(record["steps"][0]["status"], "success");
    EXPECT_EQ(record["steps"][1]["status"], "error");
    EXPECT_EQ(record["error_message"], error);
}

// Each step's answer costs 1.0 (5 completion tokens at 200 per 1k); with a cap
// of 1.0 the first step is admitted, its spend is recorded at once, and the
// second step is refused before it reaches the provider.
TEST_F(Workflows, EachCallIsAdmittedAgainstTheBudgetWithTheSpendOfTheCallsBefore) {
    // The Gateway is stopped before settings.json is rewritten, and started again so the new
    // pricing takes effect.
    gateway.reset();
    std::ofstream(dir.path() / "settings.json")
        << json{{"pricing",
                 {{"scripted-model", {{"prompt_per_1k", 0}, {"completion_per_1k", 200}}}}}}
               .dump();
    start();
    ASSERT_EQ(call("PUT", "/tenants/current", {{"budget_monthly_usd", 1.0}}).status, 200);
    auto workflow = create_workflow("sequential", {{"First", ""}, {"Second", ""}, {"Third", ""}});

    auto reply = run(workflow, "x");
    EXPECT_EQ(reply["status"], "error");
    std::string error = reply["error"];
    EXPECT_NE(error.find("Budget Exceeded"), std::string::npos) << error;
    // Only the first step's call reached the provider. The refused second step is still recorded,
    // with status error.
    EXPECT_EQ(provider.requests().size(), 1u);
    auto record = only_run(workflow);
    ASSERT_EQ(record["steps"].size(), 2u);
    EXPECT_EQ(record["steps"][1]["status"], "error");

    // The refused run never started: no step, no provider call.
    auto refused = run(workflow, "y");
    EXPECT_EQ(refused["status"], "error");
    EXPECT_EQ(provider.requests().size(), 1u);
    auto tenant = call("GET", "/tenants/current").json()["data"];
    // Only the first step's 1.0 was spent. The refused second step and the refused run cost
    // nothing.
    EXPECT_EQ(tenant["budget_used_usd"], 1.0) << tenant.dump();
}

// With the provider held, step One is in flight when the cancel arrives. That call is allowed to
// finish, and step Two never starts.
TEST_F(Workflows, CancelStopsTheRunAfterTheCallUnderWay) {
    auto workflow = create_workflow("sequential", {{"One", ""}, {"Two", ""}});
    provider.hold();
    auto pending = run_in_background(workflow, "x");
    ASSERT_TRUE(provider.wait_for_requests(1, 10s));
    std::string run_id = call("GET", "/workflows/" + workflow + "/runs").json()["data"][0]["id"];
    auto cancel_path = "/workflows/" + workflow + "/runs/" + run_id + "/cancel";
    // The other tenant's cancel answers 404 and has no effect.
    EXPECT_EQ(call("POST", cancel_path, nullptr, other_key).status, 404);
    EXPECT_EQ(call("POST", cancel_path).status, 202);
    provider.release();
    EXPECT_EQ(pending.get()["status"], "cancelled");
    auto record = detail(workflow, run_id);
    EXPECT_EQ(record["status"], "cancelled");
    ASSERT_EQ(record["steps"].size(), 1u) << "the second step must never start";
    EXPECT_EQ(record["steps"][0]["status"], "success");
    EXPECT_EQ(provider.requests().size(), 1u);
    // Once the run has ended, cancelling again answers 409.
    EXPECT_EQ(call("POST", cancel_path).status, 409);
}

TEST_F(Workflows, ARunUnderWayWhenTheGatewayDiesIsInterruptedAfterRestart) {
    // A database other Gateways may share interrupts the run once the dead
    // process's lease lapses; SQLite at the restart.
    std::ofstream(dir.path() / "settings.json") << json{{"run_lease_seconds", 1}};
    gateway.reset();
    start();
    auto workflow = create_workflow("sequential", {{"One", ""}, {"Two", ""}});
    provider.hold();
    // A raw request on the current port. Its connection is cut when the process is killed, so its
    // result is only waited for and never read.
    auto pending = std::async(std::launch::async, [&] {
        auto headers = bearer(key);
        return http_request(gateway->port(), "POST", "/workflows/" + workflow + "/run", headers,
                            R"({"input":"x"})");
    });
    ASSERT_TRUE(provider.wait_for_requests(1, 10s));
    gateway->kill_hard();
    pending.wait();
    // Released only after the kill, so the held reply has no process left to receive it.
    provider.release();
    start();
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // Polls for up to 10 s for the restarted Gateway to mark the run.
    while (only_run(workflow)["status"] == "running" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    auto record = only_run(workflow);
    EXPECT_EQ(record["status"], "interrupted");
    ASSERT_EQ(record["steps"].size(), 1u);
    EXPECT_EQ(record["steps"][0]["status"], "interrupted");
    // Not repeated after the restart.
    std::this_thread::sleep_for(300ms);
    // Still one request, so the interrupted step was not sent again.
    EXPECT_EQ(provider.requests().size(), 1u);
}

// Each case replaces one member of a valid body. The reply must be 400 and must name the member's
// path, for example "steps[0].skillId" for a skill that is missing or belongs to another tenant.
TEST_F(Workflows, BodiesAreCheckedAndTheSlugIsFixed) {
    auto skill = create_skill("mine");
    auto foreign_skill = create_skill("theirs", other_key);
    json valid = {{"slug", "report"},
                  {"name", "Report"},
                  {"pattern", "sequential"},
                  {"config", {{"minScore", 4}}},
                  {"inputSchema", {{"topic", {{"type", "string"}, {"required", true}}}}},
                  {"steps", {{{"name", "Write"}, {"skillId", skill}}}}};
    struct Case {
        std::string member;
        json value;
        int status;
        std::string names;
    };
    const std::vector<Case> cases = {
        {"pattern", "round_robin", 400, "pattern"},
        {"slug", "Not A Slug", 400, "slug"},
        {"config", "[]", 400, "config"},
        {"config", json::array(), 400, "config"},
        {"inputSchema", json::array(), 400, "inputSchema"},
        {"inputSchema", {{"topic", "string"}}, 400, "inputSchema.topic"},
        {"steps", {{{"name", "Write"}, {"skillId", foreign_skill}}}, 400, "steps[0].skillId"},
        {"steps", {{{"name", "Write"}}}, 400, "steps[0].skillId"},
        {"steps", "none", 400, "steps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member + " " + c.value.dump());
        auto body = valid;
        body[c.member] = c.value;
        auto reply = call("POST", "/workflows", body);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        EXPECT_NE(reply.body.find(c.names), std::string::npos) << reply.body;
    }
    auto created = call("POST", "/workflows", valid);
    ASSERT_EQ(created.status, 201) << created.body;
    auto record = created.json()["data"];
    // Config comes back as a JSON-encoded string.
    EXPECT_EQ(record["config"], R"({"minScore":4})");
    ASSERT_EQ(record["steps"].size(), 1u);
    EXPECT_EQ(record["steps"][0]["skill_id"], skill);
    EXPECT_TRUE(record["steps"][0]["id"].is_string());
    // A second workflow with the same slug in the same tenant answers 409.
    EXPECT_EQ(call("POST", "/workflows", valid).status, 409);
    // The same slug is free for another tenant.
    auto other = valid;
    // The other tenant's copy has no steps, because the first tenant's skill would be refused for
    // it.
    other["steps"] = json::array();
    EXPECT_EQ(call("POST", "/workflows", other, other_key).status, 201);

    std::string id = record["id"];
    auto renamed = valid;
    renamed["slug"] = "renamed";
    // A PUT may not change the slug. A PUT with the same slug and no steps renames the workflow
    // and keeps its one step.
    EXPECT_EQ(call("PUT", "/workflows/" + id, renamed).status, 400);
    auto updated = call("PUT", "/workflows/" + id, {{"slug", "report"}, {"name", "Report 2"}});
    ASSERT_EQ(updated.status, 200) << updated.body;
    EXPECT_EQ(updated.json()["data"]["name"], "Report 2");
    EXPECT_EQ(updated.json()["data"]["steps"].size(), 1u);
}

TEST_F(Workflows, AnotherTenantsWorkflowAndRunsAnswerNotFound) {
    auto workflow = create_workflow("sequential", {{"One", ""}});
    std::string run_id = run(workflow, "x")["id"];
    const std::vector<std::pair<std::string, std::string>> requests = {
        {"GET", "/workflows/" + workflow},
        {"PUT", "/workflows/" + workflow},
        {"DELETE", "/workflows/" + workflow},
        {"POST", "/workflows/" + workflow + "/run"},
        {"GET", "/workflows/" + workflow + "/runs"},
        {"GET", "/workflows/" + workflow + "/runs/" + run_id},
        {"POST", "/workflows/" + workflow + "/runs/" + run_id + "/cancel"},
    };
    for (const auto& [method, path] : requests) {
        SCOPED_TRACE(method + " " + path);
        // An empty object is sent as the body on every method, GET included.
        EXPECT_EQ(call(method, path, json::object(), other_key).status, 404);
    }
    EXPECT_EQ(call("GET", "/workflows", nullptr, other_key).json()["data"].size(), 0u);
    EXPECT_EQ(call("GET", "/workflows/runs", nullptr, other_key).json()["data"].size(), 0u);
    EXPECT_EQ(call("GET", "/workflows/" + workflow + "/runs/" + run_id).status, 200);
    // Deleting a workflow takes its runs along.
    EXPECT_EQ(call("DELETE", "/workflows/" + workflow).status, 200);
    // After the delete, the runs listing is empty.
    EXPECT_EQ(call("GET", "/workflows/runs").json()["data"].size(), 0u);
}

} // namespace

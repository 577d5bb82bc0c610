// Approval gates through the real binary over real HTTP: a run whose record
// names channels waits for a decision; approving delivers the (edited) output
// to a local webhook receiver that checks the signature, to the approver's
// inbox, and reports each failing channel; decisions happen once, and other
// users' gates are an administrator's.
#include "support/scripted_provider.hpp"
#include "support/test_support.hpp"
#include "util/crypto.hpp"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace zenlark::fixture;
using json = nlohmann::json;
namespace net = boost::asio;
namespace bhttp = boost::beast::http;

namespace {

// Receives webhook POSTs: keeps each body with its signature header, answers 204.
class WebhookReceiver {
  public:
    struct Delivery {
        std::string target;
        std::string signature;
        std::string body;
    };

    // Binds loopback on port 0 so the OS picks a free port, which url() reads back from the
    // acceptor. The accept loop runs on its own thread and serves one connection at a time to
    // completion, so a sender that stalls holds up every later connection.
    WebhookReceiver() : m_acceptor(m_ioc, {net::ip::make_address("127.0.0.1"), 0}) {
        m_thread = std::thread([this] {
            for (;;) {
                boost::system::error_code ec;
                net::ip::tcp::socket socket(m_ioc);
                m_acceptor.accept(socket, ec);
                // The loop ends on an accept error or once the destructor has set m_stopping. The
                // destructor's waker connection is accepted here and dropped without being read.
                if (ec || m_stopping)
                    return;
                serve(socket);
            }
        });
    }
    // A blocking accept is not woken by closing the acceptor: a last
    // connection wakes it.
    ~WebhookReceiver() {
        // The flag must be set before the waker connects. Otherwise the loop would pass the waker
        // to serve(), which would block reading a request that never comes, while join() waits on
        // that same thread.
        m_stopping = true;
        boost::system::error_code ignored;
        net::ip::tcp::socket waker(m_ioc);
        // Connect errors are ignored. If the thread already left after an accept error, there is
        // nothing to wake, and join() returns at once.
        waker.connect(m_acceptor.local_endpoint(), ignored);
        m_thread.join();
    }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port()) + "/hook";
    }
    // Returns a copy taken under the lock, so a test can inspect deliveries while the accept
    // thread keeps appending.
    std::vector<Delivery> deliveries() {
        std::lock_guard lock(m_mutex);
        return m_deliveries;
    }

  private:
    // Handles exactly one request per connection. A malformed or cut-off request is dropped with
    // no record and no reply.
    void serve(net::ip::tcp::socket& socket) {
        boost::beast::flat_buffer buffer;
        bhttp::request<bhttp::string_body> request;
        boost::system::error_code ec;
        bhttp::read(socket, buffer, request, ec);
        if (ec)
            return;
        {
            std::lock_guard lock(m_mutex);
            // Recorded before the reply is written, so a sender that sees the 204 can rely on the
            // delivery already being in m_deliveries. A missing signature header is stored as an
            // empty string.
            m_deliveries.push_back({std::string(request.target()),
                                    std::string(request["X-Zenlark-Signature"]), request.body()});
        }
        bhttp::response<bhttp::string_body> response{bhttp::status::no_content, 11};
        // Keep-alive is off because the accept loop never reads a second request from the same
        // socket.
        response.keep_alive(false);
        bhttp::write(socket, response, ec);
    }

    // m_ioc must be declared before m_acceptor, because the constructor's initializer builds the
    // acceptor from it.
    net::io_context m_ioc;
    net::ip::tcp::acceptor m_acceptor;
    std::thread m_thread;
    // Written by the destructor's thread and read by the accept thread, hence atomic.
    std::atomic<bool> m_stopping = false;
    std::mutex m_mutex;
    std::vector<Delivery> m_deliveries;
};

// Signing secret configured for the channel id "client-hook". The tests recompute the expected
// signature from it.
const std::string secret = "hook-secret-1";

class Approvals : public ::testing::Test {
  protected:
    Approvals() {
        // settings.json must exist before the Gateway starts. Only channels whose id is
        // "client-hook" have a secret, so any other webhook id cannot be signed. The run lease is
        // kept short at 2 seconds, which the stop-and-restart test may wait out.
        std::ofstream(dir.path() / "settings.json")
            << json{{"channel_secrets", {{"client-hook", secret}}}, {"run_lease_seconds", 2}};
        // Both users are in the same organisation "acme". The tests use admin_key as the
        // administrator and member_key as an ordinary member.
        admin_key = GatewayProcess::create_key(dir.path(), "acme", "boss@acme.test");
        member_key = GatewayProcess::create_key(dir.path(), "acme", "worker@acme.test");
        // Every completion returns the same text, so a gate's output_preview is known in advance.
        provider.respond_with([](const json&) {
            return ScriptedProvider::completion("Dear client, the report is ready.", 5, 7);
        });
        start_gateway();
    }

    // Kept separate from the constructor so a test can kill the Gateway and start a new one on the
    // same data directory. The upstream URL points model calls at the scripted provider.
    void start_gateway() {
        gateway = std::make_unique<GatewayProcess>(
            dir.path(), std::vector<std::string>{},
            std::map<std::string, std::string>{{"ZENLARK_UPSTREAM_URL", provider.url()},
                                               {"ZENLARK_RUN_MODEL", "scripted-model"}});
    }

    // A null body sends an empty request body, so approve or reject with no arguments posts
    // nothing.
    HttpReply call(const std::string& key, const std::string& method, const std::string& path,
                   const json& body = nullptr) {
        auto headers = bearer(key);
        headers["Content-Type"] = "application/json";
        return gateway->request(method, path, headers, body.is_null() ? "" : body.dump());
    }
    // Every reply wraps its payload in "data".
    json data(const HttpReply& reply) { return reply.json()["data"]; }

    // An automation naming `channels`, run by hand by the key's user; the
    // gate its run opened.
    json gated_run(const std::string& key, const json& channels) {
        // The cron schedule is only needed to create the automation. The run below is triggered by
        // hand, not by the schedule.
        auto created = call(key, "POST", "/automations",
                            {{"name", "Weekly report"},
                             {"systemPrompt", "Write the report"},
                             {"scheduleCron", "0 9 * * 1"},
                             {"channels", channels}});
        EXPECT_EQ(created.status, 201) << created.body;
        std::string id = data(created)["id"];
        auto run = call(key, "POST", "/automations/" + id + "/run");
        // The run reports success even though its output is held. The gate is found by listing
        // pending gates and matching resource_id against the run id.
        EXPECT_EQ(data(run)["status"], "success") << run.body;
        std::string run_id = data(run)["id"];
        for (const auto& gate : data(call(key, "GET", "/qa/gates?status=pending")))
            if (gate["resource_id"] == run_id)
                return gate;
        // ADD_FAILURE rather than an ASSERT, because gtest's ASSERT macros only work in functions
        // returning void. Callers get null back and check it themselves.
        ADD_FAILURE() << "no gate for run " << run_id;
        return nullptr;
    }

    TempDir dir;
    ScriptedProvider provider;
    WebhookReceiver receiver;
    std::string admin_key, member_key;
    std::unique_ptr<GatewayProcess> gateway;
};

// Five channels: a signed webhook to the receiver; a webhook with no secret for its id; a signed
// webhook to port 1, where the test expects nothing to answer; an email with no relay configured;
// and the approver's inbox. Only the first and the inbox are expected to succeed.
TEST_F(Approvals, ApprovingDeliversTheEditedTextSignedAndReportsEachChannel) {
    json channels = json::array({
        {{"type", "webhook"}, {"id", "client-hook"}, {"name", "Client"}, {"url", receiver.url()}},
        {{"type", "webhook"},
         {"id", "unsigned-hook"},
         {"name", "No secret"},
         {"url", receiver.url()}},
        {{"type", "webhook"},
         {"id", "client-hook"},
         {"name", "Closed port"},
         {"url", "http://127.0.0.1:1/hook"}},
        {{"type", "email"}, {"id", "mail"}, {"name", "Mail"}, {"address", "c@client.test"}},
        {{"type", "inbox"}, {"id", "inbox"}, {"name", "My inbox"}},
    });
    auto gate = gated_run(admin_key, channels);
    ASSERT_TRUE(gate.is_object());
    EXPECT_EQ(gate["status"], "pending");
    EXPECT_EQ(gate["resource_type"], "automation_run");
    EXPECT_EQ(gate["output_preview"], "Dear client, the report is ready.");
    // deliver_to is a JSON document stored as a string and keyed by channel name. That is why the
    // two channels sharing id "client-hook" still count as two of the 5 entries.
    auto deliver_to = json::parse(gate["deliver_to"].get<std::string>());
    EXPECT_EQ(deliver_to["Client"]["url"], receiver.url());
    EXPECT_EQ(deliver_to.size(), 5u);
    EXPECT_TRUE(receiver.deliveries().empty()) << "nothing goes out before the decision";

    std::string gate_id = gate["id"];
    auto approved = call(admin_key, "POST", "/qa/gates/" + gate_id + "/approve",
                         {{"note", "  tightened  "}, {"editedOutput", "Dear client, edited."}});
    ASSERT_EQ(approved.status, 200) << approved.body;
    auto reply = data(approved);
    EXPECT_EQ(reply["status"], "approved");
    EXPECT_EQ(reply["review_note"], "tightened");
    EXPECT_EQ(reply["edited_output"], "Dear client, edited.");
    // The succeeded names follow the order of the channel list.
    EXPECT_EQ(reply["delivery"]["succeeded"], json::array({"Client", "My inbox"}));
    std::map<std::string, std::string> failures;
    for (const auto& failure : reply["delivery"]["failed"])
        failures[failure["channel"]] = failure["error"];
    ASSERT_EQ(failures.size(), 3u) << reply.dump();
    EXPECT_NE(failures["No secret"].find("No signing secret"), std::string::npos);
    EXPECT_NE(failures["Closed port"].find("Could not reach"), std::string::npos);
    EXPECT_NE(failures["Mail"].find("No mail relay"), std::string::npos);

    auto received = receiver.deliveries();
    // "No secret" also points at receiver.url(), yet only one POST arrives. That unsigned hook was
    // refused before anything was sent.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "/hook");
    // The signature is "sha256=" plus the hex HMAC-SHA256 of the exact received bytes under
    // client-hook's secret. It is checked against the raw body, not a re-serialised one.
    EXPECT_EQ(received[0].signature,
              "sha256=" + zenlark::util::hmac_sha256_hex(secret, received[0].body));
    auto body = json::parse(received[0].body);
    // The payload has exactly these four keys, and its output is the edited text.
    EXPECT_EQ(body, json({{"gateId", gate_id},
                          {"resourceType", "automation_run"},
                          {"resourceId", gate["resource_id"]},
                          {"output", "Dear client, edited."}}));

    auto inbox = data(call(admin_key, "GET", "/inbox"));
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_NE(inbox[0]["subject"].get<std::string>().find(gate["resource_id"].get<std::string>()),
              std::string::npos);

    // Once a gate is decided, both a second approve and a reject answer 409.
    EXPECT_EQ(call(admin_key, "POST", "/qa/gates/" + gate_id + "/approve").status, 409);
    EXPECT_EQ(call(admin_key, "POST", "/qa/gates/" + gate_id + "/reject").status, 409);

    // Retrying goes only to the channels that failed and keeps the successes.
    auto retried = call(admin_key, "POST", "/qa/gates/" + gate_id + "/retry-delivery");
    // The same three channels fail again. The unchanged receiver count and inbox size show the
    // successful channels were not sent a second time.
    ASSERT_EQ(retried.status, 200) << retried.body;
    EXPECT_EQ(data(retried)["delivery"]["succeeded"], json::array({"Client", "My inbox"}));
    EXPECT_EQ(data(retried)["delivery"]["failed"].size(), 3u);
    EXPECT_EQ(receiver.deliveries().size(), 1u);
    EXPECT_EQ(data(call(admin_key, "GET", "/inbox")).size(), 1u);
}

// A webhook that never answers holds a run worker, not a request worker:
// with more such approvals under way than the Gateway has request workers,
// another request is still answered at once.
TEST_F(Approvals, StalledDeliveriesLeaveRequestWorkersFree) {
    // Only used to construct the acceptor; the io_context is never run.
    net::io_context ioc;
    // Listens but never accepts: connections wait in the backlog until it
    // closes, which resets them.
    net::ip::tcp::acceptor stalled(ioc, {net::ip::make_address("127.0.0.1"), 0});
    json channels = json::array(
        {{{"type", "webhook"},
          {"id", "client-hook"},
          {"name", "Stalled"},
          {"url",
           "http://127.0.0.1:" + std::to_string(stalled.local_endpoint().port()) + "/hook"}}});
    constexpr size_t approvals = 5;
    std::vector<std::string> ids;
    for (size_t i = 0; i < approvals; ++i)
        ids.push_back(gated_run(admin_key, channels).value("id", ""));
    std::vector<HttpReply> replies(approvals);
    std::vector<std::thread> deciding;
    for (size_t i = 0; i < approvals; ++i)
        deciding.emplace_back(
            [&, i] { replies[i] = call(admin_key, "POST", "/qa/gates/" + ids[i] + "/approve"); });
    // Gives the approvals time to reach their stalled deliveries before the timing check.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(call(admin_key, "GET", "/qa/metrics").status, 200);
    // Anything slower than 2 seconds counts as the metrics request having waited behind a stalled
    // approval.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));

    // Closing the listener resets the connections queued in its backlog. Each delivery then fails,
    // each approve returns, and the threads can be joined.
    stalled.close();
    for (auto& thread : deciding)
        thread.join();
    for (const auto& reply : replies) {
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(data(reply)["status"], "approved");
        // Each approval still succeeds; its only channel is reported under "failed".
        EXPECT_EQ(data(reply)["delivery"]["failed"][0]["channel"], "Stalled") << reply.body;
    }
}

// A Gateway killed while a first delivery is under way leaves the gate
// approved with every channel failed, so the reviewer can retry it.
TEST_F(Approvals, ADeliveryCutOffByAStopCanBeRetried) {
    net::io_context ioc;
    net::ip::tcp::acceptor stalled(ioc, {net::ip::make_address("127.0.0.1"), 0});
    json channels = json::array(
        {{{"type", "webhook"},
          {"id", "client-hook"},
          {"name", "Stalled"},
          {"url",
           "http://127.0.0.1:" + std::to_string(stalled.local_endpoint().port()) + "/hook"}}});
    std::string id = gated_run(admin_key, channels).value("id", "");
    // The reply is ignored. The hard kill below cuts this request off, and join() only returns
    // once it does.
    std::thread deciding([&] { call(admin_key, "POST", "/qa/gates/" + id + "/approve"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    gateway->kill_hard();
    deciding.join();
    // Closed before the restart, so the later retry finds nothing listening and fails with "Could
    // not reach".
    stalled.close();

    start_gateway();
    // On SQLite the restart ends the cut-off delivery; on a database other
    // Gateways may share, the lapse of the dead process's lease does.
    auto gate = data(call(admin_key, "GET", "/qa/gates/" + id));
    // Polls every 100 ms for up to 10 seconds. The failure may only be recorded after the dead
    // process's 2-second lease lapses.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gate["delivery"]["failed"].empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate = data(call(admin_key, "GET", "/qa/gates/" + id));
    }
    EXPECT_EQ(gate["status"], "approved");
    ASSERT_EQ(gate["delivery"]["failed"].size(), 1u) << gate.dump();
    EXPECT_EQ(gate["delivery"]["failed"][0]["channel"], "Stalled");

    auto retried = call(admin_key, "POST", "/qa/gates/" + id + "/retry-delivery");
    ASSERT_EQ(retried.status, 200) << retried.body;
    // The retry runs a fresh delivery attempt and reports the closed port, rather than repeating
    // the earlier cut-off state.
    EXPECT_NE(
        data(retried)["delivery"]["failed"][0]["error"].get<std::string>().find("Could not reach"),
        std::string::npos)
        << retried.body;
}

TEST_F(Approvals, RejectingDecidesOnceAndOthersGatesAreAnAdministratorsToDecide) {
    // Inbox-only gates, so approving one needs no network.
    json inbox_only = json::array({{{"type", "inbox"}, {"id", "inbox"}, {"name", "Inbox"}}});
    auto admins = gated_run(admin_key, inbox_only);
    auto members = gated_run(member_key, inbox_only);
    ASSERT_TRUE(admins.is_object() && members.is_object());
    std::string admins_id = admins["id"], members_id = members["id"];

    // mine=true lists only the member's own gate, although two gates are pending in the
    // organisation.
    EXPECT_EQ(data(call(member_key, "GET", "/qa/gates?mine=true")).size(), 1u);
    // A member gets 403 on the administrator's gate for both approve and reject, and 404 for an id
    // that does not exist.
    EXPECT_EQ(call(member_key, "POST", "/qa/gates/" + admins_id + "/approve").status, 403);
    EXPECT_EQ(call(member_key, "POST", "/qa/gates/" + admins_id + "/reject").status, 403);
    EXPECT_EQ(call(member_key, "POST", "/qa/gates/unknown/reject").status, 404);

    // The administrator decides the member's gate, and the note is stored as sent.
    auto rejected =
        call(admin_key, "POST", "/qa/gates/" + members_id + "/reject", {{"note", "Wrong client"}});
    ASSERT_EQ(rejected.status, 200) << rejected.body;
    EXPECT_EQ(data(rejected)["status"], "rejected");
    EXPECT_EQ(data(rejected)["review_note"], "Wrong client");
    // After the rejection the member's own approve is 409, and nothing reached the member's inbox.
    EXPECT_EQ(call(member_key, "POST", "/qa/gates/" + members_id + "/approve").status, 409);
    EXPECT_TRUE(data(call(member_key, "GET", "/inbox")).empty());

    auto outsider = GatewayProcess::create_key(dir.path(), "elsewhere", "x@elsewhere.test");
    // A user of another organisation gets 404, not 403, and an empty list, so other organisations'
    // gates are not revealed.
    EXPECT_EQ(call(outsider, "GET", "/qa/gates/" + admins_id).status, 404);
    EXPECT_TRUE(data(call(outsider, "GET", "/qa/gates")).empty());

    auto metrics = data(call(admin_key, "GET", "/qa/metrics"));
    // Before approval: one pending gate (the administrator's), and a no-edit approval rate of 0.0
    // with only the rejection decided. After approving it unedited: 1 no-edit approval out of 2
    // decided gates gives 0.5. avg_overall stays null because no reviews exist yet.
    EXPECT_EQ(metrics["gates"]["pending"], 1);
    EXPECT_EQ(metrics["gates"]["approvalRateNoEdit"], 0.0);
    ASSERT_EQ(call(admin_key, "POST", "/qa/gates/" + admins_id + "/approve").status, 200);
    metrics = data(call(admin_key, "GET", "/qa/metrics"));
    EXPECT_EQ(metrics["gates"]["pending"], 0);
    EXPECT_EQ(metrics["gates"]["approvalRateNoEdit"], 0.5);
    EXPECT_TRUE(metrics["reviews"]["avg_overall"].is_null());
}

TEST_F(Approvals, ReviewsScoreTheirMeanAndFlagLowOrOneScores) {
    struct Case {
        std::vector<int> scores; // accuracy, relevance, format, action, tone
        double overall;
        bool flagged;
    };
    // overall is the mean of the five scores, e.g. (5+4+5+4+5)/5 = 23/5 = 4.6. A uniform 3.0 is
    // not flagged, while 2.8 is. 4.2 is flagged because tone is 1.
    std::vector<Case> cases = {
        {{5, 4, 5, 4, 5}, 4.6, false},
        {{3, 3, 3, 3, 3}, 3.0, false},
        {{3, 3, 2, 3, 3}, 2.8, true},
        {{5, 5, 5, 5, 1}, 4.2, true},
    };
    // The request fields are camelCase. Listed rows come back snake_case (format_compliance,
    // gate_level) with flagged stored as 1.
    const char* names[] = {"accuracy", "relevance", "formatCompliance", "actionability", "tone"};
    double sum = 0;
    for (const auto& c : cases) {
        // Every review targets the same resource "run-1". No gate or run with that id is created
        // first.
        json body = {{"resourceType", "automation_run"}, {"resourceId", "run-1"}, {"gateLevel", 3}};
        for (size_t i = 0; i < 5; ++i)
            body[names[i]] = c.scores[i];
        auto reply = call(member_key, "POST", "/qa/reviews", body);
        ASSERT_EQ(reply.status, 201) << reply.body;
        EXPECT_NEAR(data(reply)["overall"].get<double>(), c.overall, 1e-9);
        EXPECT_EQ(data(reply)["flagged"], c.flagged);
        sum += c.overall;
    }
    auto listed =
        data(call(member_key, "GET", "/qa/reviews?resourceType=automation_run&resourceId=run-1"));
    ASSERT_EQ(listed.size(), cases.size());
    // Only the fourth case has tone 1 and format 5, so the first listed row is the last review
    // posted.
    EXPECT_EQ(listed[0]["tone"], 1);
    EXPECT_EQ(listed[0]["flagged"], 1);
    EXPECT_EQ(listed[0]["format_compliance"], 5);
    EXPECT_EQ(listed[0]["gate_level"], 3);
    EXPECT_TRUE(data(call(member_key, "GET", "/qa/reviews?resourceId=other")).empty());
    // The metrics average is the mean of the four overalls: (4.6+3.0+2.8+4.2)/4 = 14.6/4 = 3.65.
    EXPECT_NEAR(data(call(admin_key, "GET", "/qa/metrics"))["reviews"]["avg_overall"].get<double>(),
                sum / cases.size(), 1e-9);

    // Three bodies are refused with 400: a score of 6, no scores at all, and a missing
    // resourceType.
    for (const auto& bad : {json{{"resourceType", "x"}, {"resourceId", "y"}, {"accuracy", 6}},
                            json{{"resourceType", "x"}, {"resourceId", "y"}},
                            json{{"resourceId", "y"}, {"accuracy", 3}}})
        EXPECT_EQ(call(member_key, "POST", "/qa/reviews", bad).status, 400) << bad.dump();
}

} // namespace

// Device sign-in over real HTTP: start, poll, the approval page, expiry,
// single use, poll rate, the administrator password off loopback, the names a
// loopback Gateway answers to and the limits on starting sign-ins.
#include "areas/device/table.hpp"
#include "store/database.hpp"
#include "store/store.hpp"
#include "support/test_support.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace zenlark::fixture;

namespace {

const std::map<std::string, std::string> json_type = {{"Content-Type", "application/json"}};
const std::map<std::string, std::string> form_type = {
    {"Content-Type", "application/x-www-form-urlencoded"}};

// The client name sent here is what the approval page is later expected to show.
nlohmann::json start(const GatewayProcess& gateway) {
    auto reply = gateway.request("POST", "/auth/device/start", json_type,
                                 R"({"clientName": "Zenlark Desktop"})");
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json()["data"];
}

HttpReply poll(const GatewayProcess& gateway, const std::string& device_code) {
    return gateway.request("POST", "/auth/device/poll", json_type,
                           nlohmann::json{{"device_code", device_code}}.dump());
}

// Posts the form the approval page submits, already URL-encoded ('+' for a space, %40 for '@').
// extra is appended raw, so it must begin with '&' and be encoded too.
HttpReply approve(const GatewayProcess& gateway, const std::string& user_code,
                  const std::string& extra = "") {
    return gateway.request("POST", "/auth/device", form_type,
                           "user_code=" + user_code + "&name=Ada+Lovelace&email=ada%40example.com" +
                               extra);
}

// Just over a second between polls. These tests show a poll straight after another answers 429,
// while this gap lets the next one through.
void wait_poll_gap() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
}

TEST(DeviceSignIn, ApprovedCodeYieldsAWorkingKeyExactlyOnce) {
    TempDir dir;
    GatewayProcess gateway(dir.path());
    auto started = start(gateway);
    std::string device_code = started["device_code"], user_code = started["user_code"];
    EXPECT_EQ(started["interval"], 2);
    // Nine characters, with the one at index 4 acting as the separator that the typed variant
    // below replaces.
    EXPECT_EQ(user_code.size(), 9u);
    std::string uri = started["verification_uri"];
    // rfind with position 0 is a prefix check: the URI must begin with the Gateway's own loopback
    // address and port.
    EXPECT_EQ(uri.rfind("http://127.0.0.1:" + std::to_string(gateway.port()) + "/auth/device", 0),
              0u)
        << uri;

    auto pending = poll(gateway, device_code);
    ASSERT_EQ(pending.status, 200);
    EXPECT_EQ(pending.json()["data"]["status"], "pending");

    // The page shows the client and the code for comparison.
    auto page = gateway.request("GET", uri.substr(uri.find("/auth/device")));
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("Zenlark Desktop"), std::string::npos);
    EXPECT_NE(page.body.find(user_code), std::string::npos);
    EXPECT_EQ(page.body.find("admin_password"), std::string::npos); // loopback: not asked

    // Codes are accepted however the person types them.
    std::string typed = user_code.substr(0, 4) + "+" + user_code.substr(5);
    for (auto& c : typed)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto approved_page = approve(gateway, typed);
    EXPECT_EQ(approved_page.status, 200) << approved_page.body;
    EXPECT_NE(approved_page.body.find("Approved"), std::string::npos);

    wait_poll_gap();
    auto approved = poll(gateway, device_code);
    ASSERT_EQ(approved.status, 200);
    auto data = approved.json()["data"];
    EXPECT_EQ(data["status"], "approved");
    EXPECT_EQ(data["user"]["email"], "ada@example.com");
    EXPECT_EQ(data["user"]["name"], "Ada Lovelace");
    std::string key = data["api_key"];

    // The issued key authenticates as the same user the poll reported.
    auto session = gateway.request("GET", "/auth/session", bearer(key));
    ASSERT_EQ(session.status, 200);
    EXPECT_EQ(session.json()["data"]["user"]["id"], data["user"]["id"]);

    wait_poll_gap();
    // Once the key has been handed out, both polling and approving answer 410.
    EXPECT_EQ(poll(gateway, device_code).status, 410); // single use
    EXPECT_EQ(approve(gateway, user_code).status, 410);
}

TEST(DeviceSignIn, ExpiredCodeAnswers410Everywhere) {
    TempDir dir;
    GatewayProcess gateway(dir.path());
    auto started = start(gateway);
    {
        // Opens the database directly while the Gateway runs and moves every code's expiry into
        // the past. The block closes the handle before any further request.
        auto db = zenlark::store::Database::open(zenlark::fixture::test_database(dir.path()));
        db->exec("UPDATE device_codes SET expires_at = '2000-01-01T00:00:00.000Z'");
    }
    auto expired = poll(gateway, started["device_code"]);
    EXPECT_EQ(expired.status, 410);
    // The body text is part of what is checked, not just the status.
    EXPECT_EQ(expired.body, "Sign-in link expired");
    EXPECT_EQ(approve(gateway, started["user_code"]).status, 410);
    auto page =
        gateway.request("GET", "/auth/device?user_code=" + started["user_code"].get<std::string>());
    EXPECT_NE(page.body.find("expired"), std::string::npos);
}

TEST(DeviceSignIn, RejectsBadPollsAndApprovals) {
    TempDir dir;
    GatewayProcess gateway(dir.path());
    auto started = start(gateway);
    std::string code = started["user_code"];

    EXPECT_EQ(poll(gateway, "no-such-code").status, 404);
    // A poll with no device_code is 400. An unknown code is 404.
    EXPECT_EQ(gateway.request("POST", "/auth/device/poll", json_type, "{}").status, 400);
    EXPECT_EQ(poll(gateway, started["device_code"]).status, 200);
    // Two polls back to back: the first passes and the second is refused as too soon.
    EXPECT_EQ(poll(gateway, started["device_code"]).status, 429); // too soon

    struct Case {
        std::string name, body;
        std::map<std::string, std::string> headers;
        int status;
    };
    // A missing name or an invalid email is 400. An unknown user code is 410, the same as an
    // expired one. A foreign Origin is 403 even with a valid code.
    std::vector<Case> cases = {
        {"no name", "user_code=" + code + "&email=a%40b.c", form_type, 400},
        {"bad email", "user_code=" + code + "&name=A&email=not-an-address", form_type, 400},
        {"unknown code", "user_code=ZZZZ-ZZZZ&name=A&email=a%40b.c", form_type, 410},
        {"other site",
         "user_code=" + code + "&name=A&email=a%40b.c",
         {{"Content-Type", "application/x-www-form-urlencoded"},
          {"Origin", "https://evil.example"}},
         403},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gateway.request("POST", "/auth/device", c.headers, c.body).status, c.status)
            << c.name;
    // Waiting first keeps the poll from being 429, so "pending" proves none of the refused
    // approvals took effect.
    wait_poll_gap();
    // None of the refused approvals took effect.
    EXPECT_EQ(poll(gateway, started["device_code"]).json()["data"]["status"], "pending");

    // The encoded user_code must not reappear as a raw tag on the page.
    auto escaped = gateway.request("GET", "/auth/device?user_code=%3Cscript%3E");
    EXPECT_EQ(escaped.body.find("<script>"), std::string::npos);
}

TEST(DeviceSignIn, OffLoopbackApprovalNeedsTheAdministratorPassword) {
    TempDir dir;
    {
        // Listening on all interfaces makes the Gateway ask for the administrator password. The
        // scope stops this Gateway before the command sets a password on the same data directory.
        GatewayProcess gateway(dir.path(), {"--listen", "0.0.0.0:0"});
        auto started = start(gateway);
        auto page = gateway.request("GET", "/auth/device?user_code=" +
                                               started["user_code"].get<std::string>());
        EXPECT_NE(page.body.find("admin_password"), std::string::npos);
        // No password configured: nobody can approve.
        EXPECT_EQ(approve(gateway, started["user_code"], "&admin_password=anything").status, 403);
    }
    // The password is given on standard input, and exit code 0 means it was stored.
    auto [code, _] =
        run_command({ZENLARK_GATEWAY_BIN, "admin", "set-password", "--data", dir.path().string()},
                    "correct horse battery\n");
    ASSERT_EQ(code, 0);
    GatewayProcess gateway(dir.path(), {"--listen", "0.0.0.0:0"});
    auto started = start(gateway);
    std::string user_code = started["user_code"];
    EXPECT_EQ(approve(gateway, user_code).status, 403);
    EXPECT_EQ(approve(gateway, user_code, "&admin_password=wrong").status, 403);
    // '+' decodes to a space, so this matches the password that was set.
    EXPECT_EQ(approve(gateway, user_code, "&admin_password=correct+horse+battery").status, 200);
    // Polled with no gap: the only earlier request for this code was start, and the poll is not
    // refused.
    EXPECT_EQ(poll(gateway, started["device_code"]).json()["data"]["status"], "approved");
}

} // namespace

namespace {

// What a page on a domain that resolves to 127.0.0.1 sends: its own name as
// Host and as Origin.
TEST(DeviceSignIn, OnLoopbackOnlyTheGatewaysOwnNamesAreAnswered) {
    TempDir dir;
    GatewayProcess gateway(dir.path());
    auto port = std::to_string(gateway.port());
    // headers is taken by value, so every call returns its own copy with Host replaced.
    auto with_host = [&](const std::string& host, std::map<std::string, std::string> headers) {
        headers["Host"] = host;
        return headers;
    };
    struct Case {
        std::string host;
        int status;
    };
    std::vector<Case> cases = {
        {"127.0.0.1:" + port, 200},
        {"localhost:" + port, 200},
        {"LocalHost:" + port, 200},
        {"[::1]:" + port, 200},
        {"evil.example:" + port, 421},
        {"127.0.0.1.evil.example:" + port, 421},
        {"127.0.0.1", 421},
        {"localhost:1", 421},
    };
    for (const auto& c : cases) {
        // An empty "{}" body with no client name still starts a sign-in when the Host is accepted.
        auto reply =
            gateway.request("POST", "/auth/device/start", with_host(c.host, json_type), "{}");
        EXPECT_EQ(reply.status, c.status) << c.host << ": " << reply.body;
    }

    auto started = start(gateway);
    std::string user_code = started["user_code"];
    std::string body = "user_code=" + user_code + "&name=Mallory&email=ada%40example.com";
    // Host and Origin both name a foreign site. The page, the approval and the poll all answer
    // 421.
    auto rebinding = with_host("evil.example:" + port, form_type);
    rebinding["Origin"] = "http://evil.example:" + port;
    EXPECT_EQ(gateway.request("GET", "/auth/device?user_code=" + user_code, rebinding).status, 421);
    EXPECT_EQ(gateway.request("POST", "/auth/device", rebinding, body).status, 421);
    EXPECT_EQ(gateway
                  .request("POST", "/auth/device/poll",
                           with_host("evil.example:" + port, json_type),
                           nlohmann::json{{"device_code", started["device_code"]}}.dump())
                  .status,
              421);
    // Only the Origin is foreign here, and the approval is refused with 403. The literal Origin
    // "null" is refused the same way.
    auto cross_site = form_type;
    cross_site["Origin"] = "http://evil.example:" + port;
    EXPECT_EQ(gateway.request("POST", "/auth/device", cross_site, body).status, 403);
    auto null_origin = form_type;
    null_origin["Origin"] = "null";
    EXPECT_EQ(gateway.request("POST", "/auth/device", null_origin, body).status, 403);

    // The same approval from the Gateway's own page under another local name.
    auto own = with_host("localhost:" + port, form_type);
    own["Origin"] = "http://localhost:" + port;
    EXPECT_EQ(gateway.request("POST", "/auth/device", own, body).status, 200);
}

TEST(DeviceSignIn, ApprovingNeverRenamesAnExistingUser) {
    TempDir dir;
    // The existing user is created first; the test expects its stored name to equal its email.
    GatewayProcess::create_key(dir.path(), "default", "ada@example.com");
    GatewayProcess gateway(dir.path());
    auto started = start(gateway);
    // Approving with that email and a different name signs in as the existing user. The poll
    // reports the stored name, not the one submitted.
    auto page = gateway.request("POST", "/auth/device", form_type,
                                "user_code=" + started["user_code"].get<std::string>() +
                                    "&name=Mallory&email=ada%40example.com");
    ASSERT_EQ(page.status, 200) << page.body;
    auto approved = poll(gateway, started["device_code"]);
    ASSERT_EQ(approved.status, 200);
    EXPECT_EQ(approved.json()["data"]["user"]["name"], "ada@example.com");
}

TEST(DeviceSignIn, ThePublicUrlsHostIsAnsweredToo) {
    TempDir dir;
    // The public URL is written in mixed case with a trailing slash. Its host is matched
    // case-insensitively and only together with its port; without the port the request gets 421.
    std::ofstream(dir.path() / "settings.json") << R"({"public_url": "http://Gateway.test:9999/"})";
    GatewayProcess gateway(dir.path());
    auto headers = json_type;
    headers["Host"] = "gateway.test:9999";
    auto reply = gateway.request("POST", "/auth/device/start", headers, "{}");
    EXPECT_EQ(reply.status, 200) << reply.body;
    headers["Host"] = "gateway.test";
    EXPECT_EQ(gateway.request("POST", "/auth/device/start", headers, "{}").status, 421);
}

} // namespace

namespace {

TEST(DeviceSignIn, StartsAreLimitedPerAddressAndInTotal) {
    TempDir dir;
    {
        // Writes a thousand live codes directly through Store before the Gateway starts. The block
        // closes the store first.
        zenlark::store::Store store(zenlark::fixture::test_database(dir.path()));
        store.write([](zenlark::store::Database& db) {
            for (int i = 0; i < 1000; ++i)
                zenlark::areas::device::create_device_code(db, "flood", std::chrono::minutes(15));
        });
    }
    GatewayProcess gateway(dir.path());
    auto full = gateway.request("POST", "/auth/device/start", json_type, "{}");
    // With that many live codes, starting is refused with 503 and a Retry-After of 60 seconds.
    EXPECT_EQ(full.status, 503) << full.body;
    EXPECT_EQ(full.header("retry-after"), "60");
    {
        auto db = zenlark::store::Database::open(zenlark::fixture::test_database(dir.path()));
        // Expiring the stored codes frees total capacity. The per-address count still includes the
        // refused start above, so nine more succeed and the tenth is 429.
        db->exec("UPDATE device_codes SET expires_at = '2000-01-01T00:00:00.000Z'");
    }
    // Ten starts a minute from one address, the refused one above included.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(gateway.request("POST", "/auth/device/start", json_type, "{}").status, 200) << i;
    auto limited = gateway.request("POST", "/auth/device/start", json_type, "{}");
    EXPECT_EQ(limited.status, 429);
    // The per-address wait is given in whole seconds, from 1 to 60.
    auto wait = std::stoi(limited.header("retry-after"));
    EXPECT_GE(wait, 1);
    EXPECT_LE(wait, 60);
}

} // namespace

// Real SMTP clients (Python's smtplib) against the real binary's mail intake;
// what they send is read back through the /inbox routes over real HTTP.
#include "support/scripted_provider.hpp"
#include "support/test_support.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

using namespace zenlark::fixture;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

constexpr const char* owner_email = "Ann.Lee@corp.example.com";
constexpr const char* owner_address = "ann-lee-corp-example-com@inbox.localhost";

// Binding port 0 makes the operating system choose an unused port; the acceptor closes when the
// function returns, which leaves the port free for the gateway to bind.
int free_port() {
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor acceptor(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

class MailIntake : public ::testing::Test {
  protected:
    // The three keys cover the owner, a colleague in the same "default" tenant and the owner's
    // e-mail in the "other" tenant; they are created before the gateway starts, and the upstream
    // variables send any assistant run to the scripted provider.
    void SetUp() override {
        key = GatewayProcess::create_key(dir.path(), "default", owner_email);
        colleague_key = GatewayProcess::create_key(dir.path(), "default", "bob@corp.example.com");
        other_tenant_key = GatewayProcess::create_key(dir.path(), "other", owner_email);
        smtp_port = free_port();
        gateway = std::make_unique<GatewayProcess>(
            dir.path(),
            std::vector<std::string>{"--smtp", "127.0.0.1:" + std::to_string(smtp_port)},
            std::map<std::string, std::string>{{"ZENLARK_UPSTREAM_URL", provider.url()},
                                               {"ZENLARK_RUN_MODEL", "scripted-model"}});
    }

    // The mail client is given the port, recipient, message kind and marker and prints one
    // outcome, such as "sent", "refused 550" or a dialogue transcript; trailing newlines are
    // stripped so callers can compare exact strings, and a nonzero exit is reported but the output
    // is still returned.
    std::string send(const std::string& recipient, const std::string& kind,
                     const std::string& marker = "") {
        auto [code, out] =
            run_command({ZENLARK_MAIL_CLIENT, std::to_string(smtp_port), recipient, kind, marker});
        EXPECT_EQ(code, 0) << out;
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    HttpReply call(const std::string& key_text, const std::string& method,
                   const std::string& target) {
        return gateway->request(method, target, bearer(key_text));
    }
    // The query, such as "?search=..." or "?archived=true", is appended as given, so callers must
    // percent-encode it themselves.
    json list(const std::string& key_text, const std::string& query = "") {
        auto reply = call(key_text, "GET", "/inbox" + query);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json()["data"];
    }
    // Looks only in the owner's default listing; when no subject matches it returns JSON null, so
    // callers either check is_object() or let get<std::string>() throw.
    json find_by_subject(const std::string& subject) {
        for (const auto& message : list(key))
            if (message["subject"] == subject)
                return message;
        return nullptr;
    }

    TempDir dir;
    ScriptedProvider provider;
    std::string key, colleague_key, other_tenant_key;
    int smtp_port = 0;
    std::unique_ptr<GatewayProcess> gateway;
};

TEST_F(MailIntake, StoresEachKindOfMessageDecodedToUtf8) {
    struct Case {
        std::string kind, subject, from_email;
        json from_name;
        json body_text, body_html;
        json attachments;
    };
    // The marker is appended to each kind's subject, so "plain" sent with "m1" arrives as "Plain
    // m1"; a null from_name means the sender gave no display name and a null body_html means there
    // was no HTML part. The plain body's ".line starting with a dot" shows that the SMTP
    // dot-stuffing added in transit has been removed.
    const std::vector<Case> cases = {
        {"plain", "Plain m1", "jorg@example.de", "Jörg Müller",
         "Hello there,\r\n.line starting with a dot\r\nbye\r\n", nullptr, json::array()},
        {"alternative", "Alternative m2", "ann@shop.example", "Ann Lee", "The text part",
         "<p>The <b>HTML</b> part</p>", json::array()},
        {"latin1", "Latin m3", "jorg@example.de", "Jörg Müller", "Grüße aus Köln\r\n", nullptr,
         json::array()},
        {"encoded-subject", "Über café ☕ m4", "jorg@example.de", "Jörg Müller", "Привет\r\n",
         nullptr, json::array()},
        {"attachment", "Attachment m5", "reports@data.example", nullptr, "See the file.", nullptr,
         json::array({{{"filename", "numbers.bin"},
                       {"content_type", "application/octet-stream"},
                       {"size", 1024}}})},
    };
    // All five messages are sent before any is checked, so each lookup has to pick its message out
    // of the full mailbox.
    for (size_t i = 0; i < cases.size(); ++i)
        ASSERT_EQ(send(owner_address, cases[i].kind, "m" + std::to_string(i + 1)), "sent");

    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto summary = find_by_subject(c.subject);
        ASSERT_TRUE(summary.is_object());
        EXPECT_EQ(summary["from_email"], c.from_email);
        EXPECT_EQ(summary["from_name"], c.from_name);
        EXPECT_EQ(summary["to_email"], owner_address);
        // The listing still reports the message unread; the detail fetched below reports 1, so
        // fetching a message marks it read.
        EXPECT_EQ(summary["is_read"], 0);
        EXPECT_FALSE(summary.contains("body_text"));
        EXPECT_TRUE(summary["preview"].is_string());

        auto detail = call(key, "GET", "/inbox/" + summary["id"].get<std::string>());
        ASSERT_EQ(detail.status, 200) << detail.body;
        auto message = detail.json()["data"];
        EXPECT_EQ(message["body_text"], c.body_text);
        EXPECT_EQ(message["body_html"], c.body_html);
        auto attachments = message["attachments"];
        // Attachment ids are assigned by the server, so they are dropped and only filename,
        // content type and size are compared.
        for (auto& file : attachments)
            file.erase("id");
        EXPECT_EQ(attachments, c.attachments);
        EXPECT_EQ(message["is_read"], 1);
    }
    // The preview of a multipart message is its text part, white space collapsed.
    EXPECT_EQ(find_by_subject("Plain m1")["preview"], "Hello there, .line starting with a dot bye");
}

// The cases cover an unknown local part, the right local part at a foreign domain, a message over
// the limit with and without a declared size, and finally the owner's address in upper case, which
// is accepted because recipients match regardless of case.
TEST_F(MailIntake, RefusesUnknownRecipientsAndMessagesOverTheSizeLimit) {
    struct Case {
        std::string recipient, kind, outcome;
    };
    const std::vector<Case> cases = {
        {"nobody-corp-example-com@inbox.localhost", "plain", "refused 550"},
        {"ann-lee-corp-example-com@elsewhere.example", "plain", "refused 550"},
        // smtplib declares the size in MAIL FROM, which is refused at once.
        {owner_address, "big", "refused 552"},
        // Without a declared size the limit holds while DATA is read.
        {owner_address, "big-undeclared", "refused 552"},
        {"ANN-LEE-CORP-EXAMPLE-COM@Inbox.Localhost", "plain", "sent"},
    };
    // Each send is a separate client session, so a refusal in one case cannot affect the next.
    for (const auto& c : cases)
        EXPECT_EQ(send(c.recipient, c.kind), c.outcome) << c.recipient << " " << c.kind;
    // Only the last one arrived, and the session still works after a refusal.
    EXPECT_EQ(list(key).size(), 1u);
}

// The dialogue kind issues commands out of order and prints each reply code: 503 for a bad
// sequence, 501 for a malformed MAIL, 554 for DATA with no recipient, 500 for an unknown command
// and 221 for QUIT; the advertised SIZE of 26214400 bytes is 25 × 1024 × 1024.
TEST_F(MailIntake, AnswersEachCommandAsTheProtocolRequires) {
    auto transcript = send(owner_address, "dialogue");
    EXPECT_EQ(transcript, "MAIL 503\n"
                          "EHLO 250\n"
                          "SIZE 26214400\n"
                          "8BITMIME True\n"
                          "RCPT-BEFORE-MAIL 503\n"
                          "DATA-BEFORE-MAIL 503\n"
                          "MAIL-BAD 501\n"
                          "MAIL 250\n"
                          "MAIL-AGAIN 503\n"
                          "DATA-NO-RCPT 554\n"
                          "RSET 250\n"
                          "RCPT-AFTER-RSET 503\n"
                          "NOOP 250\n"
                          "BOGUS 500\n"
                          "QUIT 221");
}

// The mail is addressed by e-mail, so each tenant holding a key for owner_email gets its own
// stored copy with its own id.
TEST_F(MailIntake, MailIsReadOnlyByItsOwner) {
    ASSERT_EQ(send(owner_address, "plain", "private"), "sent");
    auto id = find_by_subject("Plain private")["id"].get<std::string>();
    // The same e-mail in another tenant is a mailbox of its own, and got a copy.
    auto copy = list(other_tenant_key);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_NE(copy[0]["id"], id);
    EXPECT_TRUE(list(colleague_key).empty());
    // Both the colleague and the other tenant get 404 for the owner's id, the same answer as for
    // an unknown id, and the archive attempt must change nothing, as the check after the loop
    // shows.
    for (const auto* intruder : {&colleague_key, &other_tenant_key}) {
        EXPECT_EQ(call(*intruder, "GET", "/inbox/" + id).status, 404);
        EXPECT_EQ(call(*intruder, "PUT", "/inbox/" + id + "/archive").status, 404);
    }
    EXPECT_EQ(find_by_subject("Plain private")["is_archived"], 0);
    // A key the gateway does not know is refused with 401 before any mailbox is looked up.
    EXPECT_EQ(call("no-such-key", "GET", "/inbox").status, 401);
}

TEST_F(MailIntake, SearchesArchivesAndUnarchives) {
    ASSERT_EQ(send(owner_address, "plain", "one"), "sent");
    ASSERT_EQ(send(owner_address, "alternative", "two"), "sent");
    auto subjects = [&](const std::string& query) {
        std::vector<std::string> found;
        for (const auto& message : list(key, query))
            found.push_back(message["subject"]);
        return found;
    };
    using Subjects = std::vector<std::string>;
    // The listing is newest first: "Alternative two" was sent after "Plain one".
    EXPECT_EQ(subjects(""), (Subjects{"Alternative two", "Plain one"}));
    // Search ignores case and matches sender, subject and body text; "100%25" decodes to "100%",
    // and because the % is matched literally rather than as a wildcard, nothing is found.
    EXPECT_EQ(subjects("?search=SHOP.example"), Subjects{"Alternative two"}); // sender
    EXPECT_EQ(subjects("?search=plain%20ONE"), Subjects{"Plain one"});        // subject
    EXPECT_EQ(subjects("?search=starting%20with"), Subjects{"Plain one"});    // text
    EXPECT_EQ(subjects("?search=100%25"), Subjects{});                        // % is literal

    auto id = find_by_subject("Plain one")["id"].get<std::string>();
    // Archiving removes the message from the default listing and moves it into the
    // "?archived=true" listing, and unarchiving reverses that; an unknown id gives 404.
    EXPECT_EQ(call(key, "PUT", "/inbox/" + id + "/archive").status, 200);
    EXPECT_EQ(subjects(""), Subjects{"Alternative two"});
    EXPECT_EQ(subjects("?archived=true"), Subjects{"Plain one"});
    EXPECT_EQ(list(key, "?archived=true")[0]["is_archived"], 1);
    EXPECT_EQ(call(key, "PUT", "/inbox/" + id + "/unarchive").status, 200);
    EXPECT_EQ(subjects("?archived=true"), Subjects{});
    EXPECT_EQ(call(key, "PUT", "/inbox/missing/archive").status, 404);
}

TEST_F(MailIntake, SessionNamesTheInboxDomain) {
    auto session = call(key, "GET", "/auth/session").json()["data"];
    EXPECT_EQ(session["inbox_domain"], "inbox.localhost");
    EXPECT_EQ(session["user"]["email"], owner_email);
}

TEST_F(MailIntake, EmailAssistantsRunForMatchingMailOfTheirOwner) {
    auto create = [&](const std::string& owner_key, json config) {
        auto headers = bearer(owner_key);
        headers["Content-Type"] = "application/json";
        auto reply = gateway->request("POST", "/assistants", headers,
                                      json{{"name", "Mail"},
                                           {"systemPrompt", "Summarise"},
                                           {"triggerType", "email"},
                                           {"triggerConfig", config},
                                           {"status", "active"}}
                                          .dump());
        EXPECT_EQ(reply.status, 201) << reply.body;
        return reply.json()["data"]["id"].get<std::string>();
    };
    auto runs_of = [&](const std::string& id) {
        return call(key, "GET", "/assistants/" + id + "/runs").json()["data"];
    };
    for (int i = 0; i < 4; ++i)
        provider.script(ScriptedProvider::completion("summary", 3, 2));
    auto any_mail = create(key, json::object());
    auto shop_only = create(key, {{"senderContains", "SHOP.EXAMPLE"}});
    auto invoices = create(key, {{"senderContains", "shop"}, {"subjectContains", "invoice"}});
    auto colleagues = create(colleague_key, json::object());

    ASSERT_EQ(send(owner_address, "alternative", "Invoice 7"), "sent");
    ASSERT_EQ(send(owner_address, "plain", "invoice"), "sent");
    ASSERT_TRUE(provider.wait_for_requests(4, 10s));

    // Runs appear and finish asynchronously, so the loop polls for up to ten seconds until
    // any_mail has both runs and the newest one has left the queued state.
    auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until &&
           (runs_of(any_mail).size() < 2 || runs_of(any_mail)[0]["status"] == "queued"))
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(runs_of(any_mail).size(), 2u);
    ASSERT_EQ(runs_of(shop_only).size(), 1u);
    EXPECT_EQ(runs_of(invoices).size(), 1u);
    EXPECT_EQ(runs_of(colleagues).size(), 0u);

    auto run = runs_of(shop_only)[0];
    EXPECT_EQ(run["trigger_type"], "email");
    auto message = find_by_subject("Alternative Invoice 7");
    EXPECT_EQ(run["trigger_source"],
              "message " + message["id"].get<std::string>() + " from ann@shop.example");
    auto detail =
        call(key, "GET", "/assistants/" + shop_only + "/runs/" + run["id"].get<std::string>())
            .json()["data"];
    // The run input is the sender, the subject, a blank line, then the text part of the message.
    EXPECT_EQ(detail["input"],
              "From: ann@shop.example\nSubject: Alternative Invoice 7\n\nThe text part");
}

// With a cap of one session, the second connection is answered 421 and closed, while the first
// receives only the 220 greeting and is dropped once the one-second command time-out passes
// without a command.
TEST(MailIntakeLimits, RefusesSessionsOverTheCapAndClosesIdleOnes) {
    TempDir dir;
    std::ofstream(dir.path() / "settings.json")
        << json{{"smtp_max_sessions", 1}, {"smtp_command_timeout_seconds", 1}};
    auto port = free_port();
    GatewayProcess gateway(dir.path(), {"--smtp", "127.0.0.1:" + std::to_string(port)});
    RawConnection first(port);
    std::this_thread::sleep_for(200ms); // the first session is under way
    RawConnection second(port);
    auto refused = second.read_until_closed(5s);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->rfind("421 ", 0), 0u) << *refused;
    // The first says nothing after the greeting and is closed after the time-out.
    auto idle = first.read_until_closed(5s);
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->rfind("220 ", 0), 0u) << *idle;
}

} // namespace

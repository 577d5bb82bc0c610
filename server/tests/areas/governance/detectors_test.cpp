// The data-loss detectors on texts that should and should not match, and the
// stream hold: however a text is cut into pieces, what it releases is what
// screening the whole text gives, and it never holds back more than the
// longest pattern.
#include "governance/scan.hpp"
#include "governance/stream_hold.hpp"

#include <gtest/gtest.h>

using namespace zenlark::governance;

namespace {

Policy policy_of(Action action) {
    auto policy = policy_from(true, std::nullopt);
    policy.action = action;
    return policy;
}

std::string redacted(const std::string& text) {
    Findings findings;
    return screen_text(policy_of(Action::Redact), text, findings).value_or(text);
}

TEST(Detectors, EachRuleFindsItsDataAndLeavesLookalikes) {
    struct Case {
        std::string text, expected;
    };
    std::vector<Case> cases = {
        {"write to jane.doe+x@mail.example.co.uk today", "write to [REDACTED:email_pii] today"},
        {"no address in user@localhost", "no address in user@localhost"},
        {"ssn 123-45-6789.", "ssn [REDACTED:ssn]."},
        {"order 1123-45-67890 is not one", "order 1123-45-67890 is not one"},
        {"card 4111 1111 1111 1111 ok", "card [REDACTED:credit_card] ok"},
        {"card 4111-1111-1111-1111", "card [REDACTED:credit_card]"},
        {"card 4111111111111111", "card [REDACTED:credit_card]"},
        {"failing Luhn 4111 1111 1111 1112", "failing Luhn 4111 1111 1111 1112"},
        {"call (555) 234-5678 now", "call [REDACTED:phone] now"},
        {"call +1 555.234.5678", "call [REDACTED:phone]"},
        {"call 555-234-5678", "call [REDACTED:phone]"},
        {"version 1.2.3 and 2024", "version 1.2.3 and 2024"},
        {"id AKIAIOSFODNN7EXAMPLE.", "id [REDACTED:aws_key]."},
        {"AKIA lower akiaiosfodnn7example", "AKIA lower akiaiosfodnn7example"},
        {"Authorization: Bearer abcdefghijklmnop1234", "Authorization: [REDACTED:api_secret]"},
        {"use sk-proj-abcdefghijklmnopqrstuvwx1", "use [REDACTED:api_secret]"},
        {"api_key = \"0123456789abcdefXYZ\"", "[REDACTED:api_secret]\""},
        {"a bearer of good news", "a bearer of good news"},
        {"two: a@b.io and 123-45-6789", "two: [REDACTED:email_pii] and [REDACTED:ssn]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(redacted(c.text), c.expected) << c.text;
}

TEST(Detectors, PolicySettingsChooseTheRulesAndTheAction) {
    struct Case {
        bool enabled;
        std::optional<std::string> policy;
        Action action;
        size_t rules;
    };
    std::vector<Case> cases = {
        {false, R"({"action":"block"})", Action::Warn, 0},
        {true, std::nullopt, Action::Warn, 6},
        {true, "not json", Action::Warn, 6},
        {true, R"({"action":"redact","disabledRules":["ssn","phone"]})", Action::Redact, 4},
        {true, R"({"action":"block","disabledRules":"ssn"})", Action::Block, 6},
        {true, R"({"action":"shred"})", Action::Warn, 6},
    };
    for (const auto& c : cases) {
        auto policy = policy_from(c.enabled, c.policy);
        EXPECT_EQ(policy.action, c.action) << c.policy.value_or("null");
        EXPECT_EQ(policy.rules.size(), c.rules) << c.policy.value_or("null");
    }
}

TEST(StreamHold, PiecesReleaseWhatTheWholeTextGivesAndHoldBackNoMore) {
    const std::vector<std::string> texts = {
        "Mail jane.doe@example.com or call (555) 234-5678; card 4111 1111 1111 1111.",
        "ssn 123-45-6789 and key AKIAIOSFODNN7EXAMPLE and Bearer abcdefghijklmnop1234 end",
        "nothing to see here, only ünïcödé text — and more",
        std::string(900, 'x') + " 123-45-6789 " + std::string(700, 'y') + "a@b.io",
    };
    for (auto action : {Action::Redact, Action::Warn}) {
        auto policy = policy_of(action);
        for (const auto& text : texts) {
            Findings whole_findings;
            auto whole = screen_text(policy, text, whole_findings).value_or(text);
            for (size_t size : {1u, 2u, 5u, 13u, 64u}) {
                StreamHold hold(policy);
                std::string out;
                for (size_t at = 0; at < text.size(); at += size) {
                    out += hold.feed(std::string_view(text).substr(at, size));
                    EXPECT_LE(hold.held(), policy.hold_back() + 3) << size;
                }
                out += hold.finish();
                EXPECT_EQ(out, whole) << "pieces of " << size << ": " << text.substr(0, 40);
                EXPECT_EQ(hold.findings().rules, whole_findings.rules) << size;
            }
        }
    }
}

TEST(StreamHold, ABlockReleasesNothingOfTheMatch) {
    auto policy = policy_of(Action::Block);
    StreamHold hold(policy);
    std::string out = hold.feed("The number is 123-4");
    out += hold.feed("5-6789 and more text" + std::string(500, '.'));
    out += hold.finish();
    EXPECT_TRUE(hold.blocked());
    EXPECT_EQ(hold.findings().blocked_by->id, "ssn");
    EXPECT_EQ(out.find("6789"), std::string::npos);
}

} // namespace

// The pieces a network connector rests on, without a network: which
// addresses count as public, sealing keys at rest, catalogue URL templates,
// the desktop's tool-name prefix and the secret_key setting.
#include "areas/marketplace/url_template.hpp"
#include "chat/address_scope.hpp"
#include "config.hpp"
#include "runner/tool_loop.hpp"
#include "support/test_support.hpp"
#include "util/secret_box.hpp"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

using namespace zenlark;
using json = nlohmann::json;

namespace {

TEST(ConnectorPieces, OnlyPublicAddressesArePublic) {
    struct Case {
        const char* address;
        bool is_public;
    };
    const Case cases[] = {
        {"93.184.216.34", true},
        {"2606:4700::6810:85e5", true},
        {"127.0.0.1", false},
        {"10.1.2.3", false},
        {"172.16.0.1", false},
        {"172.32.0.1", true},
        {"192.168.1.1", false},
        {"169.254.169.254", false},
        {"100.64.0.1", false},
        {"0.0.0.0", false},
        {"224.0.0.1", false},
        {"255.255.255.255", false},
        {"::1", false},
        {"::", false},
        {"fe80::1", false},
        {"fd00::1", false},
        {"::ffff:127.0.0.1", false},
        {"::ffff:8.8.8.8", true},
        {"64:ff9b::a00:1", false},
        {"2002:c0a8:101::1", false},
        {"2001:db8::1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chat::is_public_address(boost::asio::ip::make_address(c.address)), c.is_public)
            << c.address;
}

TEST(ConnectorPieces, SealedKeysOpenOnlyWithTheirKeyAndTool) {
    // Any key of exactly secret_key_bytes bytes is accepted; a second key of the same length built
    // from 'x' serves as the wrong key below.
    const std::string key(util::secret_key_bytes, 'k');
    auto sealed = util::seal(key, "sk-secret", "tool-1");
    EXPECT_EQ(sealed.find("sk-secret"), std::string::npos);
    // The ciphertext must differ between two seals of the same text, yet both must unseal to the
    // original.
    EXPECT_NE(util::seal(key, "sk-secret", "tool-1"), sealed); // a fresh nonce each time
    EXPECT_EQ(util::unseal(key, sealed, "tool-1"), "sk-secret");

    auto tampered = sealed;
    // The flipped character stays inside the base64 alphabet, so this case is distinct from the
    // "not base64" case and must be rejected after decoding.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    struct Case {
        const char* name;
        std::string key, sealed, tool;
    };
    // Each case changes exactly one input—key, tool, ciphertext or its encoding—and unseal must
    // return an empty result rather than throw.
    for (const auto& c :
         {Case{"another key", std::string(util::secret_key_bytes, 'x'), sealed, "tool-1"},
          Case{"another tool", key, sealed, "tool-2"},
          Case{"changed text", key, tampered, "tool-1"}, Case{"not base64", key, "%%%", "tool-1"}})
        EXPECT_FALSE(util::unseal(c.key, c.sealed, c.tool)) << c.name;
}

TEST(ConnectorPieces, CatalogueTemplatesResolveOrExplain) {
    struct Case {
        const char* slug;
        json values;
        int status;       // 0: resolves
        std::string text; // the URL, or part of the failure
    };
    // Template values are percent-encoded, so "ab c/&d" becomes "ab%20c%2F%26d"; a missing value,
    // an entry that runs as a local command and an unknown slug all fail with 400 and a message
    // that explains why.
    const Case cases[] = {
        {"huggingface", json::object(), 0, "https://huggingface.co/mcp"},
        {"supabase-remote",
         {{"SUPABASE_PROJECT_REF", "ab c/&d"}},
         0,
         "https://mcp.supabase.com/mcp?project_ref=ab%20c%2F%26d"},
        {"supabase-remote", json::object(), 400, "needs SUPABASE_PROJECT_REF"},
        {"filesystem", json::object(), 400, "runs as a local command"},
        {"no-such-entry", json::object(), 400, "No catalogue server named"},
    };
    for (const auto& c : cases) {
        auto resolved = areas::marketplace::resolve_url_template(c.slug, c.values);
        if (c.status == 0) {
            ASSERT_TRUE(std::holds_alternative<std::string>(resolved)) << c.slug;
            EXPECT_EQ(std::get<std::string>(resolved), c.text);
        } else {
            ASSERT_TRUE(std::holds_alternative<mcp::Failure>(resolved)) << c.slug;
            const auto& failure = std::get<mcp::Failure>(resolved);
            EXPECT_EQ(failure.status, c.status);
            EXPECT_NE(failure.message.find(c.text), std::string::npos) << failure.message;
        }
    }
}

TEST(ConnectorPieces, ToolPrefixMatchesTheDesktop) {
    struct Case {
        const char* name;
        const char* prefix;
    };
    // As JavaScript's toLowerCase().replace(/[^a-z0-9]/g, "_") gives them.
    const Case cases[] = {{"GitHub", "github"},
                          {"Calc Server!", "calc_server_"},
                          {"my-mcp 2", "my_mcp_2"},
                          {"Café", "caf_"},
                          {"A\xF0\x9F\x98\x80", "a__"}};
    // One underscore is written per UTF-16 code unit, as in JavaScript: "Café" gives "caf_"
    // because é is one unit even though it takes two UTF-8 bytes, and the last name's four-byte
    // character is a surrogate pair, so it gives two underscores.
    for (const auto& c : cases)
        EXPECT_EQ(runner::tool_prefix(c.name), c.prefix) << c.name;
}

// The value may be given inline or as {"env": name}, which reads it from that environment
// variable; it must decode to exactly 32 bytes, here "0123456789abcdef" twice, and any other
// length, invalid base64 or a non-string makes load_settings throw.
TEST(ConnectorPieces, SecretKeySettingMustBe32BytesOfBase64) {
    fixture::TempDir dir;
    ::setenv("ZENLARK_TEST_SECRET", "MDVwSqX3Smd4QFVyR4UkKvOzCfO5EHW1BKtgQvIoDXV=", 1);
    struct Case {
        json value;
        bool loads;
    };
    for (const auto& c : {Case{"MDVwSqX3Smd4QFVyR4UkKvOzCfO5EHW1BKtgQvIoDXV=", true},
                          Case{{{"env", "ZENLARK_TEST_SECRET"}}, true}, Case{"c2hvcnQ=", false},
                          Case{"not base64!", false}, Case{42, false}}) {
        // Each case overwrites settings.json, so a case never sees a value left over from the one
        // before.
        std::ofstream(dir.path() / "settings.json") << json{{"secret_key", c.value}};
        if (c.loads) {
            auto settings = load_settings(dir.path());
            ASSERT_TRUE(settings.secret_key) << c.value;
            EXPECT_EQ(*settings.secret_key, "0123456789abcdef0123456789abcdef");
        } else {
            EXPECT_THROW(load_settings(dir.path()), SettingsError) << c.value;
        }
    }
    ::unsetenv("ZENLARK_TEST_SECRET");
}

} // namespace

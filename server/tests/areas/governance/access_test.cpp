// Who may govern a tenant: administrators write its governance settings,
// read its audit, change roles and revoke anyone's key; members read the
// settings and manage their own keys. A revoked key is refused at once.
#include "support/in_process.hpp"

#include <gtest/gtest.h>

using namespace zenlark::fixture;
using json = nlohmann::json;

namespace {

const std::string admin_only = "Only an administrator can change governance settings";

class GovernanceAccess : public ::testing::Test {
  protected:
    GovernanceAccess()
        : gateway(dir.path()), admin_key(gateway.create_key("acme", "first@acme.test")),
          member_key(gateway.create_key("acme", "second@acme.test")) {
        admin_id = session(admin_key)["user"]["id"];
        member_id = session(member_key)["user"]["id"];
    }

    json session(const std::string& key) {
        auto reply = gateway.request("GET", "/auth/session", bearer(key));
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json()["data"];
    }
    HttpReply call(const std::string& key, const std::string& method, const std::string& target,
                   const std::string& body = {}) {
        auto headers = bearer(key);
        headers["Content-Type"] = "application/json";
        return gateway.request(method, target, headers, body);
    }
    // The id of the live key the caller is using.
    std::string current_key_id(const std::string& key) {
        auto listed = call(key, "GET", "/keys").json();
        for (const auto& row : listed["data"])
            if (row["current"] == true)
                return row["id"];
        return {};
    }

    TempDir dir;
    InProcessGateway gateway;
    std::string admin_key, member_key, admin_id, member_id;
};

TEST_F(GovernanceAccess, TheFirstUserOfATenantGovernsAndTheSessionSaysSo) {
    EXPECT_EQ(session(admin_key)["user"]["role"], "admin");
    EXPECT_EQ(session(member_key)["user"]["role"], "member");
    // Another tenant's first user governs that tenant.
    auto other = gateway.create_key("other", "second@acme.test");
    EXPECT_EQ(session(other)["user"]["role"], "admin");
}

TEST_F(GovernanceAccess, GovernanceWritesAndTheAuditNeedAnAdministrator) {
    struct Case {
        std::string method, target, body;
        int member_status, admin_status;
    };
    std::vector<Case> cases = {
        {"PUT", "/tenants/current", R"({"dlp_enabled":0})", 403, 200},
        {"PUT", "/tenants/current", R"({"dlp_policy":"{\"action\":\"block\"}"})", 403, 200},
        {"PUT", "/tenants/current", R"({"budget_monthly_usd":null})", 403, 200},
        {"GET", "/tenants/current/audit?limit=5", "", 403, 200},
        {"PUT", "/users/" + member_id, R"({"role":"member"})", 403, 200},
        {"GET", "/tenants/current", "", 200, 200},
        {"GET", "/tenants/current/usage", "", 200, 200},
        {"GET", "/keys", "", 200, 200},
    };
    for (const auto& c : cases) {
        auto as_member = call(member_key, c.method, c.target, c.body);
        EXPECT_EQ(as_member.status, c.member_status) << c.method << " " << c.target;
        if (c.member_status == 403) {
            EXPECT_EQ(as_member.body, admin_only) << c.target;
        }
        auto as_admin = call(admin_key, c.method, c.target, c.body);
        EXPECT_EQ(as_admin.status, c.admin_status)
            << c.method << " " << c.target << ": " << as_admin.body;
    }
    // The member's refused writes changed nothing.
    auto tenant = call(admin_key, "GET", "/tenants/current").json()["data"];
    EXPECT_EQ(tenant["dlp_policy"], R"({"action":"block"})");
}

TEST_F(GovernanceAccess, KeysAreListedAndRevokedByTheirOwnerOrAnAdministrator) {
    auto member_second = gateway.create_key("acme", "second@acme.test");
    auto admin_second = gateway.create_key("acme", "first@acme.test");
    auto outsider = gateway.create_key("elsewhere", "x@elsewhere.test");

    EXPECT_EQ(call(member_key, "GET", "/keys").json()["data"].size(), 2u);
    auto all = call(admin_key, "GET", "/keys").json()["data"];
    ASSERT_EQ(all.size(), 4u);
    for (const auto& row : all) {
        EXPECT_FALSE(row.contains("key_hash"));
        EXPECT_EQ(row["prefix"].get<std::string>().size(), 12u);
    }

    auto admin_second_id = current_key_id(admin_second);
    auto member_second_id = current_key_id(member_second);
    auto outsider_id = current_key_id(outsider);
    struct Case {
        std::string name, key, target;
        int status;
    };
    std::vector<Case> cases = {
        {"a member may not revoke an administrator's key", member_key, admin_second_id, 403},
        {"a key of another tenant is not found", admin_key, outsider_id, 404},
        {"an unknown key is not found", admin_key, "no-such-key", 404},
        {"a member revokes their own key", member_key, member_second_id, 200},
        {"a key already revoked is gone", member_key, member_second_id, 404},
        {"an administrator revokes another user's key", admin_key, current_key_id(member_key), 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(c.key, "DELETE", "/keys/" + c.target).status, c.status) << c.name;

    // Both revoked keys were in the cache of known keys a moment ago.
    EXPECT_EQ(gateway.request("GET", "/auth/session", bearer(member_second)).status, 401);
    EXPECT_EQ(gateway.request("GET", "/auth/session", bearer(member_key)).status, 401);
    EXPECT_EQ(gateway.request("GET", "/auth/session", bearer(admin_second)).status, 200);
    EXPECT_EQ(gateway.request("GET", "/auth/session", bearer(outsider)).status, 200);
}

TEST_F(GovernanceAccess, RolesChangeAtOnceAndATenantKeepsAnAdministrator) {
    auto demote_self = call(admin_key, "PUT", "/users/" + admin_id, R"({"role":"member"})");
    EXPECT_EQ(demote_self.status, 409) << demote_self.body;

    struct Case {
        std::string body;
        int status;
    };
    for (const auto& c : std::vector<Case>{{R"({"role":"owner"})", 400},
                                           {R"({"role":"admin","email":"x@y"})", 400},
                                           {R"({})", 400}})
        EXPECT_EQ(call(admin_key, "PUT", "/users/" + member_id, c.body).status, c.status) << c.body;
    EXPECT_EQ(call(admin_key, "PUT", "/users/unknown", R"({"role":"admin"})").status, 404);

    auto promoted = call(admin_key, "PUT", "/users/" + member_id, R"({"role":"admin"})");
    ASSERT_EQ(promoted.status, 200) << promoted.body;
    EXPECT_EQ(promoted.json()["data"]["role"], "admin");
    EXPECT_EQ(call(member_key, "PUT", "/tenants/current", R"({"dlp_enabled":1})").status, 200);

    // With two administrators, one may step down, and loses the right at once.
    EXPECT_EQ(call(admin_key, "PUT", "/users/" + admin_id, R"({"role":"member"})").status, 200);
    EXPECT_EQ(call(admin_key, "PUT", "/tenants/current", R"({"dlp_enabled":0})").status, 403);
}

} // namespace

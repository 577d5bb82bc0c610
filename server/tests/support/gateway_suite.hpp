#pragma once

#include "support/in_process.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace zenlark::fixture {

// A suite whose tests share one in-process Gateway (its SetUpTestSuite makes
// `gateway`, its TearDownTestSuite deletes it) and call it with a tenant's key.
class GatewaySuite : public ::testing::Test {
  protected:
    static HttpReply call(const std::string& key, const std::string& method,
                          const std::string& path, const std::string& body = {}) {
        auto headers = bearer(key);
        if (!body.empty())
            headers["Content-Type"] = "application/json";
        return gateway->request(method, path, headers, body);
    }
    static nlohmann::json data(const HttpReply& reply) { return reply.json()["data"]; }
    static nlohmann::json create(const std::string& key, const std::string& path,
                                 const nlohmann::json& body) {
        auto reply = call(key, "POST", path, body.dump());
        EXPECT_EQ(reply.status, 201) << path << ": " << reply.body;
        return data(reply);
    }

    static inline InProcessGateway* gateway = nullptr;
};

} // namespace zenlark::fixture

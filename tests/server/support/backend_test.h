#pragma once

#include "backend_client.h"
#include "merchant_fixture.h"

#include <gtest/gtest.h>

namespace revodivi::gateway::test {

using Json = nlohmann::ordered_json;

// A test with its own merchant and one paired register.
class BackendTest : public ::testing::Test {
protected:
    void SetUp() override { reg = merchant.pairRegister(); }

    // Calls a procedure; a transport failure fails the test.
    HttpAnswer call(const std::string& procedure, const Json& arguments) {
        auto answer = http.rpc(procedure, arguments);
        if (!answer) {
            ADD_FAILURE() << procedure << ": " << answer.error();
            return {};
        }
        return *answer;
    }
    // Calls a procedure as the register and gives the JSON answer of a 200.
    Json ok(const std::string& procedure, const Json& more = Json::object()) {
        const HttpAnswer answer = call(procedure, reg.args(more));
        EXPECT_EQ(answer.status, 200) << procedure << ": " << answer.body;
        return answer.json();
    }

    Database db;
    HttpClient http;
    MerchantFixture merchant{db, http};
    Register reg;
};

} // namespace revodivi::gateway::test

#pragma once

#include "server/admin/admin.h"
#include "support/backend_client.h"
#include "support/merchant_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <ostream>
#include <string>
#include <vector>

namespace revodivi::admin::test {

using Json = nlohmann::ordered_json;
using gateway::test::Customer;
using gateway::test::Register;

/// What one revodivi-admin run printed and answered.
struct AdminRun {
    int status = -1;
    std::string out;
    std::string err;
};

void PrintTo(const AdminRun& run, std::ostream* os);

/// A test with a merchant of its own on the backend of with-backend.sh, and
/// revodivi-admin run in this process against the same database.
class AdminTest : public ::testing::Test {
protected:
    /// Runs revodivi-admin with these arguments (the database comes from the
    /// environment, as it would for an operator).
    AdminRun admin(const std::vector<std::string>& arguments);
    /// The same, for this test's merchant (--merchant ID appended).
    AdminRun shop(std::vector<std::string> arguments);
    /// Writes a file into the test's directory; answers its path.
    std::string file(const std::string& name, const std::string& bytes);
    /// Calls a procedure as a register and answers the HTTP status and JSON.
    std::pair<int, Json> rpc(const std::string& procedure, const Register& reg,
                             const Json& arguments);
    /// Pairs a register to a merchant through the gateway.
    Register pair(const std::string& merchantId);
    [[nodiscard]] long long count(const std::string& sql,
                                  const std::vector<std::string>& parameters = {});

    gateway::test::Database db;
    gateway::test::HttpClient http;
    gateway::test::MerchantFixture merchant{db, http};
    QTemporaryDir directory;
};

} // namespace revodivi::admin::test

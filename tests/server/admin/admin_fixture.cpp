#include "admin_fixture.h"

#include <QFile>

#include <sstream>

namespace revodivi::admin::test {

void PrintTo(const AdminRun& run, std::ostream* os) {
    *os << "exit " << run.status << "\n--- out\n" << run.out << "--- err\n" << run.err;
}

AdminRun AdminTest::admin(const std::vector<std::string>& arguments) {
    const Environment environment{.databaseUrl = gateway::test::BackendEnv::get().databaseUrl,
                                  .releaseTool = REVODIVI_RELEASE_TOOL};
    std::ostringstream out;
    std::ostringstream err;
    AdminRun run;
    run.status = runAdmin(arguments, environment, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

AdminRun AdminTest::shop(std::vector<std::string> arguments) {
    arguments.emplace_back("--merchant");
    arguments.push_back(merchant.merchantId);
    return admin(arguments);
}

std::string AdminTest::file(const std::string& name, const std::string& bytes) {
    const QString path = directory.filePath(QString::fromStdString(name));
    QFile output(path);
    EXPECT_TRUE(output.open(QIODevice::WriteOnly | QIODevice::Truncate));
    output.write(bytes.data(), static_cast<qint64>(bytes.size()));
    output.close();
    return path.toStdString();
}

std::pair<int, Json> AdminTest::rpc(const std::string& procedure, const Register& reg,
                                    const Json& arguments) {
    auto answer = http.rpc(procedure, reg.args(arguments));
    if (!answer) {
        ADD_FAILURE() << procedure << ": " << answer.error();
        return {0, Json()};
    }
    return {answer->status, answer->json()};
}

Register AdminTest::pair(const std::string& merchantId) {
    const std::string code = db.scalar(
        "SELECT revodivi.create_pair_code($1, 'Till', interval '15 minutes')", {merchantId});
    auto answer =
        http.rpc("pair_universal_pos_device", {{"p_pair_code", code}, {"p_platform", "macos"}});
    Register reg;
    if (!answer || answer->status != 200) {
        ADD_FAILURE() << "pairing failed";
        return reg;
    }
    const Json json = answer->json();
    reg.deviceId = json.value("device_id", "");
    reg.deviceToken = json.value("device_token", "");
    reg.merchantId = json.value("merchant_id", "");
    return reg;
}

long long AdminTest::count(const std::string& sql, const std::vector<std::string>& parameters) {
    return std::stoll(db.scalar(sql, parameters));
}

} // namespace revodivi::admin::test

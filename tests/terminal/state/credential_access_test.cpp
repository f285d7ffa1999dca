#include "terminal/state/credential_access.h"
#include "tests/terminal/state/store_test_support.h"

#include <gtest/gtest.h>

namespace revodivi::state {
namespace {

using namespace testing;

DeviceCredentials paired() {
    return DeviceCredentials{.deviceId = "device-1",
                             .deviceToken = "secret-token-7f3c",
                             .merchantId = "merchant-1",
                             .deviceLabel = "Front till",
                             .merchantName = {}};
}

class CredentialAccessTest : public ::testing::Test {
protected:
    // The keychain item outlives each test's data directory: start from none.
    void SetUp() override {
        const HostAnswer cleared =
            QCoro::waitFor(host.bridge.invoke("clear_device_credentials", Json::object()));
        ASSERT_TRUE(cleared.has_value()) << cleared.error();
    }

    template <typename T> T await(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }

    /// The stored text exactly as the host keeps it.
    Json storedAnswer() {
        const HostAnswer answer =
            QCoro::waitFor(host.bridge.invoke("load_device_credentials", Json::object()));
        EXPECT_TRUE(answer.has_value()) << answer.error();
        return answer ? *answer : Json();
    }

    std::optional<DeviceCredentials> loaded() {
        auto result = await(access.loadCredentials());
        EXPECT_TRUE(result.has_value()) << result.error();
        return result.value_or(std::nullopt);
    }

    RealHost host;
    ObservedBridge bridge{host.bridge};
    CredentialAccess access{&bridge};
};

TEST_F(CredentialAccessTest, NothingStoredOrStoredNullGivesNone) {
    EXPECT_EQ(loaded(), std::nullopt);
    Json arguments = {{"credentialsJson", "null"}};
    ASSERT_TRUE(QCoro::waitFor(host.bridge.invoke("save_device_credentials", arguments)));
    EXPECT_EQ(loaded(), std::nullopt);
}

TEST_F(CredentialAccessTest, ASavedRecordIsStoredAsCompactJsonAndLoadsBack) {
    ASSERT_TRUE(await(access.saveCredentials(paired())).has_value());
    EXPECT_EQ(storedAnswer(), R"({"deviceId":"device-1","deviceToken":"secret-token-7f3c",)"
                              R"("merchantId":"merchant-1","deviceLabel":"Front till"})");
    EXPECT_EQ(loaded(), paired());
}

TEST_F(CredentialAccessTest, TheMerchantNameIsAppendedThenReplacedInPlace) {
    ASSERT_TRUE(await(access.saveCredentials(paired())).has_value());
    DeviceCredentials named = paired();
    named.merchantName = "Corner Shop";
    ASSERT_TRUE(await(access.saveCredentials(named)).has_value());
    const std::string prefix = R"({"deviceId":"device-1","deviceToken":"secret-token-7f3c",)"
                               R"("merchantId":"merchant-1","deviceLabel":"Front till",)";
    EXPECT_EQ(storedAnswer(), prefix + R"("merchantName":"Corner Shop"})");

    DeviceCredentials renamed = *loaded();
    renamed.merchantName = "Corner Shop & Café";
    ASSERT_TRUE(await(access.saveCredentials(renamed)).has_value());
    EXPECT_EQ(storedAnswer(), prefix + R"("merchantName":"Corner Shop & Café"})");
    EXPECT_EQ(loaded(), renamed);
}

TEST_F(CredentialAccessTest, TheSavedTextIsTheRecordAsItWasWhenSaveWasCalled) {
    const auto gate = bridge.hold("load_device_credentials");
    auto load = access.loadCredentials();
    DeviceCredentials record = paired();
    auto save = access.saveCredentials(record);
    record.deviceToken = "changed-after-the-call";
    gate->finish();
    EXPECT_TRUE(QCoro::waitFor(std::move(load)).has_value());
    EXPECT_TRUE(QCoro::waitFor(std::move(save)).has_value());
    EXPECT_EQ(loaded(), paired());
}

TEST_F(CredentialAccessTest, OperationsRunOneAfterAnotherInCallOrder) {
    const auto gate = bridge.hold("load_device_credentials");
    auto load = access.loadCredentials();
    auto save = access.saveCredentials(paired());
    auto clear = access.clearCredentials();
    auto reload = access.loadCredentials();
    EXPECT_EQ(bridge.events, (std::vector<std::string>{"begin load_device_credentials"}))
        << "the save waits for the running load";
    gate->finish();

    const auto first = QCoro::waitFor(std::move(load));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, std::nullopt) << "the load ran before the save";
    EXPECT_TRUE(QCoro::waitFor(std::move(save)).has_value());
    EXPECT_TRUE(QCoro::waitFor(std::move(clear)).has_value());
    const auto last = QCoro::waitFor(std::move(reload));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(*last, std::nullopt) << "the clear ran before the second load";
    EXPECT_EQ(bridge.events, (std::vector<std::string>{
                                 "begin load_device_credentials", "end load_device_credentials",
                                 "begin save_device_credentials", "end save_device_credentials",
                                 "begin clear_device_credentials", "end clear_device_credentials",
                                 "begin load_device_credentials", "end load_device_credentials"}));
}

TEST_F(CredentialAccessTest, AFailedSaveDoesNotStopTheOperationsBehindIt) {
    ASSERT_TRUE(await(access.saveCredentials(paired())).has_value());
    bridge.failures["save_device_credentials"] = 1;
    DeviceCredentials named = paired();
    named.merchantName = "Corner Shop";
    auto failing = access.saveCredentials(named);
    auto load = access.loadCredentials();
    const auto failed = QCoro::waitFor(std::move(failing));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "The disk is full");
    const auto after = QCoro::waitFor(std::move(load));
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(*after, paired()) << "the stored record is unchanged";
}

TEST_F(CredentialAccessTest, TheHostsRefusalReachesTheCaller) {
    DeviceCredentials oversized = paired();
    oversized.deviceLabel = std::string(20000, 'x');
    const auto saved = await(access.saveCredentials(oversized));
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), "Invalid device credentials");
}

TEST_F(CredentialAccessTest, StoredTextThatIsNotJsonFailsTheLoadWithoutEchoingIt) {
    bridge.answers["load_device_credentials"] =
        HostAnswer(Json(R"({"deviceId":"device-1","deviceToken":"secret-token-7f3c")"));
    const auto result = await(access.loadCredentials());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), kUnreadableCredentials);
    EXPECT_EQ(result.error().find("secret"), std::string::npos);
}

TEST_F(CredentialAccessTest, AnEmptyAnswerGivesNone) {
    bridge.answers["load_device_credentials"] = HostAnswer(Json(""));
    EXPECT_EQ(loaded(), std::nullopt);
}

TEST_F(CredentialAccessTest, ClearingRemovesTheStoredRecord) {
    ASSERT_TRUE(await(access.saveCredentials(paired())).has_value());
    ASSERT_TRUE(await(access.clearCredentials()).has_value());
    EXPECT_EQ(storedAnswer(), Json(nullptr));
    EXPECT_EQ(loaded(), std::nullopt);
}

TEST(CredentialAccessWithoutHost, LoadGivesNoneSaveFailsAndClearDoesNothing) {
    CredentialAccess access(nullptr);
    const auto loaded = QCoro::waitFor(access.loadCredentials());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, std::nullopt);
    const auto saved = QCoro::waitFor(access.saveCredentials(paired()));
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), "Native storage is required");
    EXPECT_TRUE(QCoro::waitFor(access.clearCredentials()).has_value());
}

} // namespace
} // namespace revodivi::state

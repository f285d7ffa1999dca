#include "host/credentials/device_credentials.h"
#include "host/credentials/keychain_entry.h"
#include "tests/support/fakes/memory_secret_store.h"

#include <gtest/gtest.h>

#include <string>

namespace revodivi::host {
namespace {

using revodivi::testing::MemorySecretStore;

const QString kAccount = QString::fromLatin1(kDeviceCredentialsAccount);

/// A JSON string value of exactly `size` bytes.
std::string jsonOfSize(std::size_t size) {
    std::string text(size, 'x');
    text.front() = '"';
    text.back() = '"';
    return text;
}

struct SaveCase {
    const char* name;
    std::string text;
    bool accepted;
};

class SaveValidationTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveValidationTest, RefusesAnythingButOneJsonValueBeforeTouchingTheKeychain) {
    MemorySecretStore store;
    const auto saved = saveDeviceCredentialsBlocking(store, GetParam().text);
    if (GetParam().accepted) {
        ASSERT_TRUE(saved.has_value()) << saved.error().toStdString();
        EXPECT_EQ(store.item(kAccount)->toStdString(), GetParam().text);
    } else {
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error(), QLatin1String(kInvalidDeviceCredentials));
        EXPECT_EQ(store.calls(kAccount), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SaveValidationTest,
    ::testing::Values(SaveCase{"object", R"({"deviceId":"d-1","deviceToken":"t"})", true},
                      SaveCase{"empty_object", "{}", true}, SaveCase{"array", "[]", true},
                      SaveCase{"number", "42", true}, SaveCase{"null", "null", true},
                      SaveCase{"string", "\"paired\"", true}, SaveCase{"boolean", "true", true},
                      SaveCase{"spaced", " \n{ \"a\" : 1 }\t ", true},
                      SaveCase{"exactly_16384_bytes", jsonOfSize(16384), true},
                      SaveCase{"16385_bytes", jsonOfSize(16385), false},
                      SaveCase{"empty", "", false}, SaveCase{"only_spaces", "   ", false},
                      SaveCase{"malformed", "{\"a\":", false},
                      SaveCase{"trailing_text", "{} x", false},
                      SaveCase{"two_values", "{} {}", false},
                      SaveCase{"bare_word", "paired", false},
                      SaveCase{"invalid_utf8_in_string", "\"\xff\"", false}),
    [](const ::testing::TestParamInfo<SaveCase>& row) { return std::string(row.param.name); });

TEST(DeviceCredentialsTest, LoadAnswersNothingUntilSavedThenTheTextByteForByte) {
    MemorySecretStore store;
    auto loaded = loadDeviceCredentialsBlocking(store);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(loaded->has_value());

    ASSERT_TRUE(saveDeviceCredentialsBlocking(store, R"({"deviceId": "one"})").has_value());
    ASSERT_TRUE(saveDeviceCredentialsBlocking(store, "{ \"deviceId\" :\t\"two\" }").has_value());
    loaded = loadDeviceCredentialsBlocking(store);
    ASSERT_TRUE(loaded.has_value() && loaded->has_value());
    EXPECT_EQ(**loaded, "{ \"deviceId\" :\t\"two\" }");

    ASSERT_TRUE(clearDeviceCredentialsBlocking(store).has_value());
    loaded = loadDeviceCredentialsBlocking(store);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(loaded->has_value());
    EXPECT_TRUE(clearDeviceCredentialsBlocking(store).has_value()) << "clearing nothing succeeds";
}

TEST(DeviceCredentialsTest, KeychainFailuresAreReportedAndAFailedSaveKeepsTheOldItem) {
    MemorySecretStore store;
    ASSERT_TRUE(saveDeviceCredentialsBlocking(store, R"({"deviceId":"old"})").has_value());

    store.failNext(MemorySecretStore::Operation::Write, QStringLiteral("keychain is locked"));
    const auto saved = saveDeviceCredentialsBlocking(store, R"({"deviceId":"new"})");
    ASSERT_FALSE(saved.has_value());
    EXPECT_TRUE(saved.error().contains(QLatin1String("keychain is locked")));
    EXPECT_EQ(store.item(kAccount)->toStdString(), R"({"deviceId":"old"})");

    store.failNext(MemorySecretStore::Operation::Read, QStringLiteral("access refused"));
    const auto loaded = loadDeviceCredentialsBlocking(store);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_TRUE(loaded.error().contains(QLatin1String("access refused")));

    store.failNext(MemorySecretStore::Operation::Remove, QStringLiteral("access refused"));
    EXPECT_FALSE(clearDeviceCredentialsBlocking(store).has_value());
    EXPECT_TRUE(store.item(kAccount).has_value());
}

TEST(DeviceCredentialsTest, StoredDataThatIsNotUtf8IsAFailureNotNothing) {
    MemorySecretStore store;
    store.put(kAccount, QByteArray("{\"a\":\"\xc3\x28\"}"));
    const auto loaded = loadDeviceCredentialsBlocking(store);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_FALSE(loaded.error().isEmpty());
}

TEST(KeychainEntryTest, CreatingAHandleDoesNotTouchTheKeychain) {
    MemorySecretStore store;
    const auto entry = keychainEntry(store, kAccount);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(store.calls(kAccount), 0);
    EXPECT_FALSE(keychainEntry(store, QString()).has_value());
}

} // namespace
} // namespace revodivi::host

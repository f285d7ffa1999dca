// The platform keychain backend against a real Secret Service (run through
// tests/support/with-keyring.sh).

#include "host/credentials/device_credentials.h"
#include "host/credentials/keychain_entry.h"
#include "host/credentials/secret_store.h"
#include "tests/host/credentials/private_keyring.h"

#include <gtest/gtest.h>

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <string>
#include <vector>

namespace revodivi::host {
namespace {

const QString kProbeAccount = QStringLiteral("revodivi-test-probe");

class SystemKeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::requirePrivateKeyring();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(store().remove(kProbeAccount).has_value());
        ASSERT_TRUE(store().remove(QLatin1String(kDeviceCredentialsAccount)).has_value());
    }

    static SecretStore& store() { return systemSecretStore(); }
};

TEST_F(SystemKeychainTest, AbsentItemIsItsOwnOutcome) {
    const auto read = store().read(kProbeAccount);
    ASSERT_TRUE(read.has_value()) << read.error().toStdString();
    EXPECT_FALSE(read->has_value());
    EXPECT_TRUE(store().remove(kProbeAccount).has_value()) << "deleting nothing succeeds";
}

TEST_F(SystemKeychainTest, BinarySecretsRoundTripByteForByteAndAreReplaced) {
    // Every byte value, NUL included: the document key is raw bytes.
    QByteArray everyByte;
    for (int value = 0; value < 256; ++value)
        everyByte.append(static_cast<char>(value));
    ASSERT_TRUE(store().write(kProbeAccount, everyByte).has_value());
    auto read = store().read(kProbeAccount);
    ASSERT_TRUE(read.has_value() && read->has_value());
    EXPECT_EQ(**read, everyByte);

    ASSERT_TRUE(store().write(kProbeAccount, QByteArray("second")).has_value());
    read = store().read(kProbeAccount);
    ASSERT_TRUE(read.has_value() && read->has_value());
    EXPECT_EQ(**read, QByteArray("second"));

    ASSERT_TRUE(store().remove(kProbeAccount).has_value());
    read = store().read(kProbeAccount);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->has_value());
}

TEST_F(SystemKeychainTest, ItemsOfDifferentAccountsAreIndependent) {
    ASSERT_TRUE(store().write(kProbeAccount, QByteArray("probe")).has_value());
    ASSERT_TRUE(saveDeviceCredentialsBlocking(store(), "{}").has_value());
    ASSERT_TRUE(clearDeviceCredentialsBlocking(store()).has_value());
    const auto probe = store().read(kProbeAccount);
    ASSERT_TRUE(probe.has_value() && probe->has_value());
    EXPECT_EQ(**probe, QByteArray("probe"));
}

// Worker-pool threads have no event loop of their own and come and go; the
// backend must still answer every call, from any of them, at the same time.
TEST_F(SystemKeychainTest, AnswersCallsFromManyWorkerThreadsAtOnce) {
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    pool.setExpiryTimeout(0); // threads end after each job and new ones start
    std::vector<QFuture<bool>> calls;
    for (int index = 0; index < 24; ++index) {
        calls.push_back(QtConcurrent::run(&pool, [index] {
            const QString account = QStringLiteral("revodivi-test-thread-%1").arg(index % 6);
            const QByteArray secret = QByteArray::number(index);
            if (!systemSecretStore().write(account, secret))
                return false;
            const auto read = systemSecretStore().read(account);
            const bool ok = read.has_value() && read->has_value();
            return ok && systemSecretStore().remove(account).has_value();
        }));
    }
    for (auto& call : calls)
        EXPECT_TRUE(call.result());
}

TEST_F(SystemKeychainTest, DeviceCredentialsLifecycle) {
    auto loaded = loadDeviceCredentialsBlocking(store());
    ASSERT_TRUE(loaded.has_value()) << loaded.error().toStdString();
    EXPECT_FALSE(loaded->has_value()) << "a fresh installation is not paired";
    EXPECT_TRUE(clearDeviceCredentialsBlocking(store()).has_value());

    const std::string first = R"({"deviceId":"d-1","deviceToken":"t-1"})";
    const std::string second = "{ \"deviceId\" : \"d-2\",\n  \"deviceLabel\" : "
                               "\"\xd9\x83\xd8\xa7\xd8\xb4\xd9\x8a\xd8\xb1\" }";
    ASSERT_TRUE(saveDeviceCredentialsBlocking(store(), first).has_value());
    ASSERT_TRUE(saveDeviceCredentialsBlocking(store(), second).has_value());
    loaded = loadDeviceCredentialsBlocking(store());
    ASSERT_TRUE(loaded.has_value() && loaded->has_value());
    EXPECT_EQ(**loaded, second);

    const std::string largest = "\"" + std::string(16382, 'k') + "\"";
    ASSERT_TRUE(saveDeviceCredentialsBlocking(store(), largest).has_value());
    loaded = loadDeviceCredentialsBlocking(store());
    ASSERT_TRUE(loaded.has_value() && loaded->has_value());
    EXPECT_EQ(**loaded, largest);

    EXPECT_EQ(saveDeviceCredentialsBlocking(store(), largest + " ").error(),
              QLatin1String(kInvalidDeviceCredentials));
    loaded = loadDeviceCredentialsBlocking(store());
    ASSERT_TRUE(loaded.has_value() && loaded->has_value());
    EXPECT_EQ(**loaded, largest) << "a refused save leaves the item as it was";

    ASSERT_TRUE(clearDeviceCredentialsBlocking(store()).has_value());
    loaded = loadDeviceCredentialsBlocking(store());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(loaded->has_value());
}

} // namespace
} // namespace revodivi::host

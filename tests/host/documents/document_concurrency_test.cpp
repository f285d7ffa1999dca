#include "host/credentials/keychain_entry.h"
#include "host/documents/encrypted_documents.h"
#include "tests/host/documents/document_test_support.h"
#include "tests/support/fakes/memory_secret_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <chrono>
#include <latch>
#include <random>
#include <thread>

namespace revodivi::host {
namespace {

namespace fs = std::filesystem;
using revodivi::testing::MemorySecretStore;

const QString kKeyAccount = QString::fromLatin1(kOfflineQueueKeyAccount);

/// A document of about `size` bytes made of one repeated letter.
std::string documentOf(char letter, std::size_t size) {
    std::string text(size + 4, letter);
    text.replace(0, 2, "[\"");
    text.replace(size + 2, 2, "\"]");
    return text;
}

// Two savers and a loader on one document, starting together with no key:
// every load answers a whole document and one key is created between them.
TEST(DocumentConcurrencyTest, ConcurrentSavesAndLoadsNeverTearAndCreateOneKey) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    MemorySecretStore secrets;
    // A slow keychain widens the window in which a second caller could also
    // find no key, or two writers could share the pending file.
    secrets.setReadDelay(std::chrono::milliseconds(2));
    QueueIo lock;
    const EncryptedDocuments documents(root.path(), secrets, lock);
    const std::string first = documentOf('a', 200'000);
    const std::string second = documentOf('b', 300'000);
    constexpr int kRounds = 25;

    std::latch start(3);
    std::vector<QString> failures;
    std::mutex failuresMutex;
    auto fail = [&](QString text) {
        const std::scoped_lock guard(failuresMutex);
        failures.push_back(std::move(text));
    };
    auto saver = [&](const std::string& text) {
        start.arrive_and_wait();
        for (int round = 0; round < kRounds; ++round) {
            if (auto saved = documents.saveEncrypted(kOfflineQueueFile, text); !saved)
                fail(saved.error());
        }
    };
    int wholeLoads = 0;
    std::thread firstSaver(saver, std::cref(first));
    std::thread secondSaver(saver, std::cref(second));
    std::thread loader([&] {
        start.arrive_and_wait();
        for (int round = 0; round < 2 * kRounds; ++round) {
            const auto loaded = documents.loadEncrypted(kOfflineQueueFile);
            if (!loaded)
                fail(loaded.error());
            else if (*loaded != "[]" && *loaded != first && *loaded != second)
                fail(QStringLiteral("torn document of %1 bytes").arg(loaded->size()));
            else
                ++wholeLoads;
        }
    });
    firstSaver.join();
    secondSaver.join();
    loader.join();

    for (const QString& failure : failures)
        ADD_FAILURE() << failure.toStdString();
    EXPECT_EQ(wholeLoads, 2 * kRounds);
    EXPECT_EQ(secrets.writes(kKeyAccount), 1);
}

// A saver killed at random moments, 200 times: the document under its name
// is always one of the two complete versions, never a half-written file.
TEST(DocumentCrashTest, KilledSaverAlwaysLeavesACompleteDocument) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    MemorySecretStore secrets;
    QueueIo lock;
    const EncryptedDocuments documents(root.path(), secrets, lock);
    const std::string first = documentOf('a', 100'000);
    const std::string second = documentOf('b', 150'000);
    // The first save creates the key, which the children inherit; timing the
    // second one spreads the kills over whole saves on any machine and build.
    ASSERT_TRUE(documents.saveEncrypted(kRegisterDraftFile, first).has_value());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(documents.saveEncrypted(kRegisterDraftFile, first).has_value());
    const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    const fs::path pending = fs::path(root.path().toStdString()) / "register-draft.pending";

    std::mt19937 random(20240611);
    std::uniform_int_distribution<long> delayMicroseconds(0, 3 * saveTime.count() + 1000);
    int killedMidSave = 0;
    for (int round = 0; round < 200; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (bool useSecond = true;; useSecond = !useSecond) {
                if (!documents.saveEncrypted(kRegisterDraftFile, useSecond ? second : first))
                    ::_exit(3);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself in round " << round;
        if (fs::exists(pending))
            ++killedMidSave;

        const auto loaded = documents.loadEncrypted(kRegisterDraftFile);
        ASSERT_TRUE(loaded.has_value())
            << "round " << round << ": " << loaded.error().toStdString();
        ASSERT_TRUE(*loaded == first || *loaded == second) << "round " << round;
    }
    RecordProperty("killedMidSave", killedMidSave);
    // Most of the saver's time goes into writing and flushing, so some kills
    // must have landed there; otherwise this test tested nothing.
    EXPECT_GT(killedMidSave, 0) << "one save takes " << saveTime.count() << " us";
}

} // namespace
} // namespace revodivi::host

// Saving and loading a 5,000,000-byte document, side by side with its floor:
// the plain file work it cannot avoid (write, full flush, rename, read of the
// same bytes) plus sealing and opening the bytes once in warm buffers. Prints
// each round trip against that floor at the end.

#include "core/json_text.h"
#include "core/utf8.h"
#include "host/credentials/keychain_entry.h"
#include "host/documents/atomic_write.h"
#include "host/documents/document_cipher.h"
#include "host/documents/encrypted_documents.h"
#include "host/documents/queue_key.h"
#include "tests/support/fakes/memory_secret_store.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace revodivi::host {
namespace {

namespace fs = std::filesystem;

/// A queue of sale records, exactly `size` bytes long.
std::string saleQueueOfSize(std::size_t size) {
    std::string text = "[";
    for (int index = 0;; ++index) {
        char record[512];
        const int length = std::snprintf(
            record, sizeof record,
            R"({"idempotencyKey":"6f1c2a9e-%04x-4c1b-9d2e-%012d","customerId":"VT-%06d",)"
            R"("currency":"USD","createdAt":"2024-06-11T10:%02d:%02d.000Z","lines":[)"
            R"({"productId":"p-%05d","barcode":"629%010d","quantity":%d,"priceMinor":%d},)"
            R"({"productId":"p-%05d","barcode":"629%010d","quantity":1,"priceMinor":%d}],)"
            R"("totalMinor":%d,"pointsRedeemed":0,"note":"\u0634\u0643\u0631\u0627"},)",
            index & 0xffff, index, index % 1000000, index % 60, (index * 7) % 60, index % 99999,
            index, 1 + index % 5, 100 + index % 9000, (index + 1) % 99999, index + 1,
            250 + index % 700, 1000 + index % 50000);
        if (text.size() + static_cast<std::size_t>(length) + 64 > size)
            break;
        text.append(record, static_cast<std::size_t>(length));
    }
    // Pad with one last string element to the exact size.
    const std::size_t room = size - text.size() - 3;
    text += '"';
    text.append(room, 'x');
    text += "\"]";
    return text;
}

const std::string& document() {
    static const std::string text = saleQueueOfSize(kMaxDocumentBytes);
    return text;
}

QString benchDirectory() {
    // Beside the build, on the disk the tests use, not a memory file system.
    static QTemporaryDir directory(
        QDir::current().filePath(QStringLiteral("documents-bench-XXXXXX")));
    return directory.path();
}

bool insidePrivateKeyring() {
    return qEnvironmentVariable("REVODIVI_KEYRING_STAGE") == QStringLiteral("inside-bus");
}

std::string readFile(const fs::path& path) {
    std::string bytes;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return bytes;
    bytes.resize(static_cast<std::size_t>(fs::file_size(path)));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file, bytes.data() + done, bytes.size() - done);
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    ::close(file);
    bytes.resize(done);
    return bytes;
}

void BM_PlainWriteFlushRenameRead(benchmark::State& state) {
    const fs::path target = fs::path(benchDirectory().toStdString()) / "plain.velto";
    const fs::path staging = fs::path(benchDirectory().toStdString()) / "plain.pending";
    const std::string& text = document();
    for (auto _ : state) {
        const int file = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t written = ::write(file, text.data() + done, text.size() - done);
            if (written <= 0)
                break;
            done += static_cast<std::size_t>(written);
        }
        ::fsync(file);
        ::close(file);
        ::rename(staging.c_str(), target.c_str());
        const std::string back = readFile(target);
        if (back.size() != text.size())
            state.SkipWithError("plain round trip lost bytes");
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void saveAndLoad(benchmark::State& state, SecretStore& secrets) {
    QueueIo lock;
    const EncryptedDocuments documents(benchDirectory(), secrets, lock);
    const std::string& text = document();
    for (auto _ : state) {
        if (!documents.saveEncrypted(kOfflineQueueFile, text)) {
            state.SkipWithError("save failed");
            break;
        }
        const auto back = documents.loadEncrypted(kOfflineQueueFile);
        if (!back || back->size() != text.size()) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(back->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_EncryptedSaveLoad_SystemKeychain(benchmark::State& state) {
    if (!insidePrivateKeyring()) {
        state.SkipWithError("run through tests/support/with-keyring.sh");
        return;
    }
    saveAndLoad(state, systemSecretStore());
}

void BM_EncryptedSaveLoad_MemoryKeychain(benchmark::State& state) {
    revodivi::testing::MemorySecretStore secrets;
    saveAndLoad(state, secrets);
}

/// libsodium's own XChaCha20-Poly1305 sealing and opening of the document
/// into buffers reused across iterations (their pages mapped already): the
/// least the cipher can cost.
void BM_Floor_RawCipherWarmBuffers(benchmark::State& state) {
    revodivi::testing::MemorySecretStore secrets;
    auto key = queueKey(secrets);
    const std::string& text = document();
    std::vector<unsigned char> sealed(text.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
    std::vector<unsigned char> opened(text.size());
    unsigned char nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES] = {};
    for (auto _ : state) {
        unsigned long long sealedLength = 0;
        unsigned long long openedLength = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(
            sealed.data(), &sealedLength, reinterpret_cast<const unsigned char*>(text.data()),
            text.size(), nullptr, 0, nullptr, nonce, key->data());
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(opened.data(), &openedLength, nullptr,
                                                       sealed.data(), sealedLength, nullptr, 0,
                                                       nonce, key->data()) != 0)
            state.SkipWithError("raw cipher round trip failed");
        benchmark::DoNotOptimize(opened.data());
    }
}

// Where the difference goes.
void BM_Part_JsonArrayCheck(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(core::isOneJsonArray(document()));
}

void BM_Part_Utf8Check(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(core::isValidUtf8(document()));
}

void BM_Part_SealAndOpen(benchmark::State& state) {
    revodivi::testing::MemorySecretStore secrets;
    auto key = queueKey(secrets);
    for (auto _ : state) {
        const auto sealed = sealDocument(*key, document());
        const auto opened = openDocument(*key, *sealed);
        benchmark::DoNotOptimize(opened->data());
    }
}

void BM_Part_KeychainKeyRead(benchmark::State& state) {
    if (!insidePrivateKeyring()) {
        state.SkipWithError("run through tests/support/with-keyring.sh");
        return;
    }
    (void)queueKey(systemSecretStore());
    for (auto _ : state)
        benchmark::DoNotOptimize(queueKey(systemSecretStore()).has_value());
}

BENCHMARK(BM_PlainWriteFlushRenameRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncryptedSaveLoad_SystemKeychain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncryptedSaveLoad_MemoryKeychain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Floor_RawCipherWarmBuffers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Part_JsonArrayCheck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Part_Utf8Check)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Part_SealAndOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Part_KeychainKeyRead)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Console output plus the ratios of the encrypted round trips to the plain
/// one, from the means (or single runs) of this run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "mean")
                continue;
            auto& slot = m_times[run.run_name.function_name];
            if (aggregate || !slot.fromMean)
                slot = {run.GetAdjustedRealTime(), aggregate};
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto plain = m_times.find("BM_PlainWriteFlushRenameRead");
        if (plain == m_times.end())
            return;
        for (const auto& [name, time] : m_times) {
            if (name.starts_with("BM_EncryptedSaveLoad"))
                std::printf("ratio %s / plain = %.3f\n", name.c_str(),
                            time.value / plain->second.value);
        }
        // The floor of an encrypted round trip: the plain file work plus
        // sealing and opening the bytes once in warm buffers. Reading the key
        // from the system keychain twice (save and load) adds to its floor.
        const auto cipher = m_times.find("BM_Floor_RawCipherWarmBuffers");
        if (cipher == m_times.end())
            return;
        const double floor = plain->second.value + cipher->second.value;
        std::printf("floor: plain %.2f ms + raw cipher %.2f ms = %.2f ms\n", plain->second.value,
                    cipher->second.value, floor);
        printAgainstFloor("BM_EncryptedSaveLoad_MemoryKeychain", floor);
        if (const auto key = m_times.find("BM_Part_KeychainKeyRead"); key != m_times.end())
            printAgainstFloor("BM_EncryptedSaveLoad_SystemKeychain", floor + 2 * key->second.value);
    }

private:
    void printAgainstFloor(const std::string& name, double floor) const {
        const auto time = m_times.find(name);
        if (time == m_times.end())
            return;
        std::printf("%s %.2f ms against its floor %.2f ms: %.2fx\n", name.c_str(),
                    time->second.value, floor, time->second.value / floor);
    }

    struct Time {
        double value = 0;
        bool fromMean = false;
    };
    std::map<std::string, Time> m_times;
};

} // namespace
} // namespace revodivi::host

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    revodivi::host::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

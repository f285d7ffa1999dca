// The catalogue cache read back from the local settings file. The first
// byte picks what the fuzzer's text is: the whole settings file (odd), or
// the text of this register's cache entry, stored by the settings themselves
// (even). A catalogue the cache hands out must be one the register can use
// as it is, and must read back the same after the cache writes it.
#include "fuzz_check.h"
#include "terminal/domain/currency.h"
#include "terminal/domain/json_number.h"
#include "terminal/state/catalogue_cache.h"
#include "terminal/state/local_settings.h"
#include "terminal/state/stored_json.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <string_view>

using namespace revodivi;
using namespace revodivi::state;

namespace {

const backend::DeviceCredentials kRegister{.deviceId = "device-1",
                                           .deviceToken = "token-1",
                                           .merchantId = "merchant-1",
                                           .deviceLabel = "Till 1",
                                           .merchantName = std::nullopt};
/// 2026-01-01T00:00:00Z; the seeds' entries were saved a day before.
constexpr domain::WallClockMillis kNow{std::chrono::milliseconds(1767225600000)};

/// A settings file of its own for every input: the settings keep files they
/// have read in a cache that a same-sized rewrite may not invalidate.
QString freshSettingsFile() {
    static QTemporaryDir directory;
    static std::uint64_t counter = 0;
    FUZZ_CHECK(directory.isValid());
    return directory.filePath(QStringLiteral("settings-%1.json").arg(++counter));
}

void checkUsable(const domain::BootstrapData& data) {
    FUZZ_CHECK(data.merchant.id == kRegister.merchantId);
    FUZZ_CHECK(domain::isSupportedCurrency(data.merchant.currency));
    FUZZ_CHECK(data.rule.currency == data.merchant.currency);
    FUZZ_CHECK(data.products.size() <= 100);
    for (const domain::Product& product : data.products) {
        FUZZ_CHECK(product.currency == data.merchant.currency);
        FUZZ_CHECK(domain::isSafeInteger(product.priceMinor) && product.priceMinor >= 0);
    }
}

std::optional<domain::BootstrapData> readFrom(const QString& file) {
    const CatalogueCache cache(file, [] { return kNow; });
    return cache.readCatalogueCache(kRegister);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArray text(reinterpret_cast<const char*>(data + 1),
                          static_cast<qsizetype>(size - 1));
    const QString file = freshSettingsFile();
    if (data[0] % 2 == 1) {
        QFile raw(file);
        FUZZ_CHECK(raw.open(QIODevice::WriteOnly) && raw.write(text) == text.size());
    } else {
        QSettings settings(file, localSettingsFormat());
        settings.setValue(QString::fromStdString(CatalogueCache::entryKey(kRegister)),
                          QString::fromUtf8(text));
    }

    const std::optional<domain::BootstrapData> read = readFrom(file);
    QFile::remove(file);
    if (!read)
        return 0;
    checkUsable(*read);

    // What the register caches again on its next bootstrap reads back alike;
    // compared as stored, where numbers JSON cannot hold become null.
    const QString again = freshSettingsFile();
    CatalogueCache(again, [] { return kNow; }).writeCatalogueCache(kRegister, *read);
    const std::optional<domain::BootstrapData> reread = readFrom(again);
    QFile::remove(again);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(compactJsonText(Json(*reread)) == compactJsonText(Json(*read)));
    return 0;
}

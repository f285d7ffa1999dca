#include "terminal/state/catalogue_cache.h"

#include "terminal/domain/currency.h"
#include "terminal/state/local_settings.h"
#include "terminal/state/stored_json.h"

#include <QSettings>

#include <algorithm>
#include <exception>

namespace revodivi::state {

namespace {

using Json = nlohmann::ordered_json;

bool isNumberEqualTo(const Json* value, double expected) {
    return value != nullptr && value->is_number() && value->get<double>() == expected;
}

bool isFresh(const Json& entry, domain::WallClockMillis now) {
    const Json* savedAt = memberOf(entry, "savedAt");
    if (!isFiniteNumber(savedAt))
        return false;
    const auto nowMillis = static_cast<double>(now.time_since_epoch().count());
    return nowMillis - savedAt->get<double>() <= static_cast<double>(kCatalogueCacheMaxAgeMillis);
}

bool isProductIn(const Json& product, const std::string& currency) {
    const Json* price = memberOf(product, "priceMinor");
    const Json* productCurrency = memberOf(product, "currency");
    return isTextMember(product, "id") && isTextMember(product, "name") &&
           isSafeIntegerValue(price) && price->get<double>() >= 0 && productCurrency != nullptr &&
           productCurrency->is_string() &&
           productCurrency->get_ref<const std::string&>() == currency;
}

bool isUsableData(const Json* data, const std::string& merchantId) {
    if (data == nullptr)
        return false;
    const Json* merchant = memberOf(*data, "merchant");
    const Json* rule = memberOf(*data, "rule");
    const Json* products = memberOf(*data, "products");
    if (merchant == nullptr || rule == nullptr)
        return false;
    const Json* currency = memberOf(*merchant, "currency");
    if (currency == nullptr || !domain::isSupportedCurrency(*currency))
        return false;
    const std::string& code = currency->get_ref<const std::string&>();
    const Json* ruleCurrency = memberOf(*rule, "currency");
    const Json* merchantIdMember = memberOf(*merchant, "id");
    return ruleCurrency != nullptr && *ruleCurrency == *currency &&
           isNumberEqualTo(memberOf(*rule, "currencyMinorDigits"),
                           domain::currencyMinorDigits(code)) &&
           merchantIdMember != nullptr && merchantIdMember->is_string() &&
           merchantIdMember->get_ref<const std::string&>() == merchantId && products != nullptr &&
           products->is_array() && products->size() <= 100 &&
           isFiniteNumber(memberOf(*rule, "pointsPerCurrencyUnit")) &&
           isFiniteNumber(memberOf(*rule, "version")) &&
           std::ranges::all_of(*products,
                               [&](const Json& product) { return isProductIn(product, code); });
}

} // namespace

CatalogueCache::CatalogueCache(QString settingsFile, Clock now)
    : m_settingsFile(std::move(settingsFile))
    , m_now(std::move(now)) {}

std::string CatalogueCache::entryKey(const backend::DeviceCredentials& credentials) {
    return "velto-terminal-bootstrap:" + credentials.deviceId + ":" + credentials.merchantId;
}

std::optional<domain::BootstrapData>
CatalogueCache::readCatalogueCache(const backend::DeviceCredentials& credentials) const {
    const QSettings settings(m_settingsFile, localSettingsFormat());
    if (settings.status() != QSettings::NoError)
        return std::nullopt;
    const QVariant stored = settings.value(QString::fromStdString(entryKey(credentials)));
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    const StoredJson parsed =
        parseStoredText(stored.toString().toStdString(), "", ParserMessage::Hidden);
    if (parsed.failure)
        return std::nullopt;
    const Json& entry = parsed.value;
    if (!entry.is_object() ||
        !isNumberEqualTo(memberOf(entry, "version"), kCatalogueCacheVersion) ||
        !isFresh(entry, m_now()))
        return std::nullopt;
    const Json* data = memberOf(entry, "data");
    if (!isUsableData(data, credentials.merchantId))
        return std::nullopt;
    try {
        return data->get<domain::BootstrapData>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void CatalogueCache::writeCatalogueCache(const backend::DeviceCredentials& credentials,
                                         const domain::BootstrapData& data) {
    Json entry = Json::object();
    entry["version"] = kCatalogueCacheVersion;
    entry["savedAt"] = m_now().time_since_epoch().count();
    entry["data"] = data;

    QSettings settings(m_settingsFile, localSettingsFormat());
    const QString key = QString::fromStdString(entryKey(credentials));
    const QVariant previous = settings.value(key);
    settings.setValue(key, QString::fromStdString(compactJsonText(entry)));
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return;
    // The store is full or cannot be written. Settings objects of one file
    // share unsaved changes, so put back what is stored: a later read in this
    // run must find only what a restart would.
    if (previous.isValid())
        settings.setValue(key, previous);
    else
        settings.remove(key);
}

} // namespace revodivi::state

#include "terminal/state/catalogue_cache.h"
#include "terminal/state/local_settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>

namespace revodivi::state {
namespace {

using backend::DeviceCredentials;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

const DeviceCredentials kRegister{.deviceId = "device-1",
                                  .deviceToken = "token",
                                  .merchantId = "merchant-1",
                                  .deviceLabel = "Till",
                                  .merchantName = {}};
constexpr auto kKey = "velto-terminal-bootstrap:device-1:merchant-1";
constexpr std::chrono::milliseconds kThirtyDays{2592000000};

domain::BootstrapData catalogue(int productCount = 2) {
    domain::BootstrapData data;
    data.merchant = {.id = "merchant-1", .name = "Corner Shop", .active = true, .currency = "JOD"};
    for (int index = 0; index < productCount; ++index)
        data.products.push_back({.id = "p-" + std::to_string(index),
                                 .barcode = std::to_string(5000 + index),
                                 .name = "Tea, \"green\"",
                                 .nameAr = "شاي",
                                 .priceMinor = 1250,
                                 .currency = "JOD"});
    data.rule = {.currency = "JOD",
                 .currencyMinorDigits = 3,
                 .enabled = true,
                 .pointsPerCurrencyUnit = 1.5,
                 .minSpendMinor = 0,
                 .maxPointsPerTransaction = 0,
                 .version = 4,
                 .bonusMultiplier = 2,
                 .bonusStartDate = "2026-12-01",
                 .bonusEndDate = "2026-12-31"};
    return data;
}

class CatalogueCacheTest : public ::testing::Test {
protected:
    QString settingsFile() const { return dir.filePath("settings.json"); }

    /// Stores an entry's text as another writer of the settings would.
    void storeRaw(const std::string& text) {
        QSettings settings(settingsFile(), localSettingsFormat());
        settings.setValue(kKey, QString::fromStdString(text));
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }

    Json storedEntry() const {
        const QSettings settings(settingsFile(), localSettingsFormat());
        return Json::parse(settings.value(kKey).toString().toStdString());
    }

    QTemporaryDir dir;
    domain::WallClockMillis now{1765792800000ms};
    CatalogueCache cache{settingsFile(), [this] { return now; }};
};

TEST_F(CatalogueCacheTest, AWrittenCatalogueIsReadBackForTheSameRegisterAndMerchant) {
    cache.writeCatalogueCache(kRegister, catalogue());
    EXPECT_EQ(cache.readCatalogueCache(kRegister), catalogue());

    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json stored = Json::parse(file.readAll().toStdString());
    ASSERT_TRUE(stored.contains(kKey)) << stored.dump() << ": one JSON object of texts";
    const Json entry = Json::parse(stored.at(kKey).get<std::string>());
    EXPECT_EQ(entry, storedEntry());
    EXPECT_EQ(entry.at("version"), 2);
    EXPECT_EQ(entry.at("savedAt"), 1765792800000);
    EXPECT_EQ(entry.at("data"), Json(catalogue()));

    DeviceCredentials otherRegister = kRegister;
    otherRegister.deviceId = "device-2";
    EXPECT_EQ(cache.readCatalogueCache(otherRegister), std::nullopt);
    EXPECT_EQ(CatalogueCache(settingsFile(), [this] { return now; }).readCatalogueCache(kRegister),
              catalogue())
        << "kept in the settings file, not in memory";
}

TEST_F(CatalogueCacheTest, AnEntryIsUsedUpToExactlyThirtyDaysOld) {
    cache.writeCatalogueCache(kRegister, catalogue());
    now += kThirtyDays;
    EXPECT_NE(cache.readCatalogueCache(kRegister), std::nullopt);
    now += 1ms;
    EXPECT_EQ(cache.readCatalogueCache(kRegister), std::nullopt);
}

TEST_F(CatalogueCacheTest, ANewerWriteReplacesTheEntry) {
    cache.writeCatalogueCache(kRegister, catalogue(1));
    now += 1h;
    cache.writeCatalogueCache(kRegister, catalogue(3));
    EXPECT_EQ(cache.readCatalogueCache(kRegister), catalogue(3));
    EXPECT_EQ(storedEntry().at("savedAt"), 1765792800000 + 3600000);
}

TEST_F(CatalogueCacheTest, AnUnwritableStoreIsIgnored) {
    QFile blocker(dir.filePath("not-a-directory"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CatalogueCache unwritable(dir.filePath("not-a-directory/settings.json"),
                              [this] { return now; });
    unwritable.writeCatalogueCache(kRegister, catalogue());
    EXPECT_EQ(unwritable.readCatalogueCache(kRegister), std::nullopt);
}

TEST_F(CatalogueCacheTest, AFullStoreKeepsWhatWasStoredBefore) {
    cache.writeCatalogueCache(kRegister, catalogue(1));
    const qint64 storedSize = QFile(settingsFile()).size();
    ASSERT_GT(storedSize, 0);

    // The file may not grow: writing the bigger catalogue fails as on a
    // full disk.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit original = limit;
    limit.rlim_cur = static_cast<rlim_t>(storedSize + 64);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    cache.writeCatalogueCache(kRegister, catalogue(100));
    const auto sameRun = cache.readCatalogueCache(kRegister);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &original), 0);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(sameRun, catalogue(1));
    EXPECT_EQ(CatalogueCache(settingsFile(), [this] { return now; }).readCatalogueCache(kRegister),
              catalogue(1));
    EXPECT_EQ(QFile(settingsFile()).size(), storedSize);
}

struct EntryCase {
    const char* name;
    std::function<void(Json& entry)> change;
    bool used;
};

void PrintTo(const EntryCase& entryCase, std::ostream* out) {
    *out << entryCase.name;
}

class CacheEntryChecks : public CatalogueCacheTest,
                         public ::testing::WithParamInterface<EntryCase> {};

TEST_P(CacheEntryChecks, DecideWhetherTheEntryIsUsed) {
    Json entry = {{"version", 2}, {"savedAt", 1765792800000 - 1000}, {"data", catalogue()}};
    GetParam().change(entry);
    storeRaw(entry.dump());
    EXPECT_EQ(cache.readCatalogueCache(kRegister).has_value(), GetParam().used);
}

Json& data(Json& entry) {
    return entry["data"];
}

const std::vector<EntryCase> kEntryCases = {
    {"Unchanged", [](Json&) {}, true},
    {"Version1", [](Json& e) { e["version"] = 1; }, false},
    {"VersionMissing", [](Json& e) { e.erase("version"); }, false},
    {"SavedAtText", [](Json& e) { e["savedAt"] = "1765792800000"; }, false},
    {"SavedAtFraction", [](Json& e) { e["savedAt"] = 1765792799999.5; }, true},
    {"DataMissing", [](Json& e) { e.erase("data"); }, false},
    {"OtherMerchantId", [](Json& e) { data(e)["merchant"]["id"] = "merchant-2"; }, false},
    {"MerchantCurrencyUnsupported",
     [](Json& e) {
         data(e)["merchant"]["currency"] = "GBP";
         data(e)["rule"]["currency"] = "GBP";
     },
     false},
    {"RuleInAnotherCurrency", [](Json& e) { data(e)["rule"]["currency"] = "USD"; }, false},
    {"RuleMinorDigitsWrong", [](Json& e) { data(e)["rule"]["currencyMinorDigits"] = 2; }, false},
    {"RulePointsPerUnitText", [](Json& e) { data(e)["rule"]["pointsPerCurrencyUnit"] = "1"; },
     false},
    {"RuleVersionMissing", [](Json& e) { data(e)["rule"].erase("version"); }, false},
    {"ProductsMissing", [](Json& e) { data(e).erase("products"); }, false},
    {"HundredProducts", [](Json& e) { data(e)["products"] = Json(catalogue(100).products); }, true},
    {"HundredAndOneProducts", [](Json& e) { data(e)["products"] = Json(catalogue(101).products); },
     false},
    {"ProductInAnotherCurrency", [](Json& e) { data(e)["products"][1]["currency"] = "USD"; },
     false},
    {"ProductPriceNegative", [](Json& e) { data(e)["products"][0]["priceMinor"] = -1; }, false},
    {"ProductPriceFraction", [](Json& e) { data(e)["products"][0]["priceMinor"] = 0.5; }, false},
    {"ProductNameMissing", [](Json& e) { data(e)["products"][0].erase("name"); }, false},
    {"ProductNotARecord", [](Json& e) { data(e)["products"][0] = "tea"; }, false},
    {"NotAnObject", [](Json& e) { e = Json::array({2}); }, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, CacheEntryChecks, ::testing::ValuesIn(kEntryCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(CatalogueCacheTest, TextThatIsNotJsonIsIgnored) {
    storeRaw("{\"version\":2,");
    EXPECT_EQ(cache.readCatalogueCache(kRegister), std::nullopt);
}

} // namespace
} // namespace revodivi::state

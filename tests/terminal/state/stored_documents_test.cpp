// Every stored document the terminal reads, hostile but within the host's
// limits: each load answers with the document or with its fixed refusal, and
// never crashes or leaves its caller waiting.
#include "terminal/state/catalogue_cache.h"
#include "terminal/state/credential_access.h"
#include "terminal/state/draft_store.h"
#include "terminal/state/local_settings.h"
#include "terminal/state/offer_attempt_store.h"
#include "terminal/state/stored_json.h"
#include "tests/terminal/state/store_test_support.h"

#include <gtest/gtest.h>

#include <QSettings>

namespace revodivi::state {
namespace {

using namespace testing;
using namespace std::chrono_literals;

constexpr auto kLoaded = "loaded";
constexpr auto kNone = "none";
/// Stands where the hostile value goes in a document's text.
constexpr auto kHole = "\"@hole@\"";

std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

/// The document's text with the hostile value in the hole.
std::string withValue(const Json& document, const std::string& value) {
    std::string text = document.dump();
    const std::size_t at = text.find(kHole);
    EXPECT_NE(at, std::string::npos);
    return text.replace(at, std::string_view(kHole).size(), value);
}

OfferAttempt offerAttempt(const std::string& id) {
    return OfferAttempt{.currency = "USD",
                        .id = id,
                        .merchantId = "merchant-1",
                        .deviceId = "device-1",
                        .createdAt = "2026-12-15T10:00:00.000Z",
                        .request = {.p_offer_code = "VTO-ABCD2345",
                                    .p_total_minor = 1000,
                                    .p_eligible_minor = 1000,
                                    .p_free_item_minor = 0,
                                    .p_cashier_confirmed = true,
                                    .p_items = {{"p-1", 1, 1000}}}};
}

RegisterDraft openSale() {
    return RegisterDraft{.merchantId = "merchant-1",
                         .deviceId = "device-1",
                         .basket = {{domain::Product{.id = "p-1",
                                                     .barcode = "1001",
                                                     .name = "Tea",
                                                     .nameAr = "شاي",
                                                     .priceMinor = 250,
                                                     .currency = "USD"},
                                     2}},
                         .customer = std::nullopt,
                         .discountInput = "",
                         .useReserved = false,
                         .manualName = "",
                         .manualPrice = "",
                         .lookup = "",
                         .offerCode = std::nullopt};
}

domain::BootstrapData catalogue() {
    domain::BootstrapData data;
    data.merchant = {.id = "merchant-1", .name = "Corner Shop", .active = true, .currency = "USD"};
    data.products.push_back({.id = "p-1",
                             .barcode = "1001",
                             .name = "Tea",
                             .nameAr = "شاي",
                             .priceMinor = 250,
                             .currency = "USD"});
    data.rule = {.currency = "USD",
                 .currencyMinorDigits = 2,
                 .enabled = true,
                 .pointsPerCurrencyUnit = 1,
                 .minSpendMinor = 0,
                 .maxPointsPerTransaction = 0,
                 .version = 1,
                 .bonusMultiplier = 1,
                 .bonusStartDate = std::nullopt,
                 .bonusEndDate = std::nullopt};
    return data;
}

/// Public: the document kinds below reach into it.
class StoredDocumentsTest : public ::testing::Test {
public:
    // The keychain item outlives the data directory: leave none behind.
    void SetUp() override { clearCredentials(); }
    void TearDown() override { clearCredentials(); }

    void clearCredentials() {
        const HostAnswer cleared =
            QCoro::waitFor(host.bridge.invoke("clear_device_credentials", Json::object()));
        ASSERT_TRUE(cleared.has_value()) << cleared.error();
    }

    template <typename T> T await(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }

    QString settingsFile() const { return settingsDir.filePath("settings.json"); }

    RealHost host;
    QTemporaryDir settingsDir;
    domain::WallClockMillis now{1765792800000ms};
};

/// One kind of stored document: a valid document with a hole where any
/// member may go, how deep the hole lies, and how the terminal stores and
/// loads it. A load answers kLoaded, kNone or its failure text.
struct DocumentKind {
    const char* name;
    std::function<Json(const StoredDocumentsTest&)> document;
    std::size_t holeDepth;
    std::string refusal;
    std::function<void(StoredDocumentsTest&, const std::string&)> store;
    std::function<std::string(StoredDocumentsTest&)> load;
};

struct Hostility {
    const char* name;
    /// The value for a hole at the given depth.
    std::function<std::string(std::size_t holeDepth)> value;
    bool refused;
};

void PrintTo(const DocumentKind& kind, std::ostream* out) {
    *out << kind.name;
}

void PrintTo(const Hostility& hostility, std::ostream* out) {
    *out << hostility.name;
}

class StoredDocumentLoads
    : public StoredDocumentsTest,
      public ::testing::WithParamInterface<std::tuple<DocumentKind, Hostility>> {};

TEST_P(StoredDocumentLoads, AnswerTheDocumentOrTheFixedRefusal) {
    const auto& [kind, hostility] = GetParam();
    const std::string text = withValue(kind.document(*this), hostility.value(kind.holeDepth));
    kind.store(*this, text);
    EXPECT_EQ(kind.load(*this), hostility.refused ? kind.refusal : std::string(kLoaded));
}

template <typename T> std::string outcome(const StoreResult<T>& loaded) {
    return loaded ? std::string(kLoaded) : loaded.error();
}

const std::vector<DocumentKind> kDocumentKinds = {
    {"Queue",
     [](const StoredDocumentsTest&) {
         Json sale = saleObject("k1");
         sale["note"] = "@hole@";
         return Json::array({sale});
     },
     2, kSavedSalesUnreadable,
     [](StoredDocumentsTest& t, const std::string& text) {
         storeRaw(t.host.bridge, "save_encrypted_queue", text);
     },
     [](StoredDocumentsTest& t) { return outcome(t.await(t.host.store.load())); }},
    {"OfferAttempts",
     [](const StoredDocumentsTest&) {
         Json attempt = offerAttempt("a");
         attempt["request"]["p_items"][0] = "@hole@";
         return Json::array({attempt});
     },
     4, kInvalidOfferRecoveryData,
     [](StoredDocumentsTest& t, const std::string& text) {
         storeRaw(t.host.bridge, "save_offer_attempts", text);
     },
     [](StoredDocumentsTest& t) {
         OfferAttemptStore store(&t.host.bridge);
         return outcome(t.await(store.loadAttempts()));
     }},
    {"RegisterDraft",
     [](const StoredDocumentsTest&) {
         Json document = draftDocument(openSale());
         document[0]["note"] = "@hole@";
         return document;
     },
     2, kInvalidDraft,
     [](StoredDocumentsTest& t, const std::string& text) {
         storeRaw(t.host.bridge, "save_register_draft", text);
     },
     [](StoredDocumentsTest& t) {
         DraftStore store(&t.host.bridge);
         return outcome(t.await(store.loadDraft(kRegister)));
     }},
    {"DeviceCredentials",
     [](const StoredDocumentsTest&) {
         Json credentials = kRegister;
         credentials["note"] = "@hole@";
         return credentials;
     },
     1, kUnreadableCredentials,
     [](StoredDocumentsTest& t, const std::string& text) {
         Json arguments = Json::object();
         arguments["credentialsJson"] = text;
         const HostAnswer saved =
             QCoro::waitFor(t.host.bridge.invoke("save_device_credentials", std::move(arguments)));
         ASSERT_TRUE(saved.has_value()) << saved.error();
     },
     [](StoredDocumentsTest& t) {
         CredentialAccess access(&t.host.bridge);
         return outcome(t.await(access.loadCredentials()));
     }},
    {"CatalogueCache",
     [](const StoredDocumentsTest& t) {
         Json entry = Json::object();
         entry["version"] = kCatalogueCacheVersion;
         entry["savedAt"] = t.now.time_since_epoch().count();
         entry["data"] = catalogue();
         entry["data"]["note"] = "@hole@";
         return entry;
     },
     2, kNone,
     [](StoredDocumentsTest& t, const std::string& text) {
         QSettings settings(t.settingsFile(), localSettingsFormat());
         settings.setValue(QString::fromStdString(CatalogueCache::entryKey(kRegister)),
                           QString::fromStdString(text));
         settings.sync();
         ASSERT_EQ(settings.status(), QSettings::NoError);
     },
     [](StoredDocumentsTest& t) {
         const CatalogueCache cache(t.settingsFile(), [&t] { return t.now; });
         return std::string(cache.readCatalogueCache(kRegister) ? kLoaded : kNone);
     }},
};

const std::vector<Hostility> kHostilities = {
    {"NestedToTheBound", [](std::size_t holeDepth) { return nested(kMaxStoredDepth - holeDepth); },
     false},
    {"NestedOneDeeper",
     [](std::size_t holeDepth) { return nested(kMaxStoredDepth - holeDepth + 1); }, true},
    // Deep enough to overflow the stack in a recursive copy or write, and
    // still within the credential store's 16384 bytes.
    {"NestedEightThousandDeep", [](std::size_t) { return nested(8000); }, true},
    {"BracketsInTextDoNotCount",
     [](std::size_t) { return "\"" + std::string(8000, '[') + "\\\"{\""; }, false},
    {"NumberBeyondADouble", [](std::size_t) { return std::string("1e400"); }, true},
    {"NegativeNumberBeyondADouble", [](std::size_t) { return std::string("-1e400"); }, true},
    {"LargestDouble", [](std::size_t) { return std::string("1.7976931348623157e308"); }, false},
};

INSTANTIATE_TEST_SUITE_P(Kinds, StoredDocumentLoads,
                         ::testing::Combine(::testing::ValuesIn(kDocumentKinds),
                                            ::testing::ValuesIn(kHostilities)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) +
                                    std::get<1>(row.param).name;
                         });

TEST_F(StoredDocumentsTest, AQueueNestedTooDeeplyFailsEveryOperationAndKeepsEverySale) {
    Json hostile = saleObject("k1");
    hostile["note"] = "@hole@";
    // 200 KB, far below the host's limit of 5,000,000 bytes.
    const std::string text = withValue(Json::array({hostile, saleObject("k2")}), nested(100000));
    storeRaw(host.bridge, "save_encrypted_queue", text);
    ScriptedBackend backend;
    SaleQueue queue(host.store, backend);

    EXPECT_EQ(outcome(await(queue.list())), kSavedSalesUnreadable);
    EXPECT_EQ(outcome(await(queue.enqueue(saleObject("k3"), kRegister))), kSavedSalesUnreadable);
    EXPECT_EQ(outcome(await(queue.flush(kRegister))), kSavedSalesUnreadable);
    EXPECT_EQ(outcome(await(queue.acknowledge("k2"))), kSavedSalesUnreadable);
    EXPECT_TRUE(backend.calls.empty());
    EXPECT_EQ(loadRaw(host.bridge, "load_encrypted_queue"), text) << "every sale is still stored";
}

TEST_F(StoredDocumentsTest, AttemptsNestedTooDeeplyFailEveryUpdateAndStayStored) {
    Json hostile = offerAttempt("a");
    hostile["request"]["p_items"][0] = "@hole@";
    const std::string text =
        withValue(Json::array({hostile, Json(offerAttempt("b"))}), nested(100000));
    storeRaw(host.bridge, "save_offer_attempts", text);
    OfferAttemptStore store(&host.bridge);

    EXPECT_EQ(outcome(await(store.addAttempt(offerAttempt("c")))), kInvalidOfferRecoveryData);
    EXPECT_EQ(outcome(await(store.removeAttempt("b"))), kInvalidOfferRecoveryData);
    EXPECT_EQ(loadRaw(host.bridge, "load_offer_attempts"), text);
}

TEST(StoredDepth, CountsOnlyBracketsOutsideText) {
    EXPECT_TRUE(isWithinStoredDepth(nested(kMaxStoredDepth)));
    EXPECT_FALSE(isWithinStoredDepth(nested(kMaxStoredDepth + 1)));
    EXPECT_FALSE(isWithinStoredDepth(std::string(kMaxStoredDepth + 1, '{')));
    // An escaped quote does not end the text; the brackets after it are text.
    EXPECT_TRUE(isWithinStoredDepth("[\"\\\"" + std::string(100, '[') + "\"]"));
    EXPECT_TRUE(isWithinStoredDepth("[\"\\\\\"," + nested(kMaxStoredDepth - 1) + "]"));
    EXPECT_FALSE(isWithinStoredDepth("[\"\\\\\"," + nested(kMaxStoredDepth) + "]"));
}

} // namespace
} // namespace revodivi::state

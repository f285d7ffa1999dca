#include "terminal/state/draft_store.h"
#include "terminal/state/stored_json.h"
#include "tests/terminal/state/store_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace revodivi::state {
namespace {

using namespace testing;

domain::Product product(int index) {
    return domain::Product{.id = "p-" + std::to_string(index),
                           .barcode = std::to_string(100000 + index),
                           .name = "Tea",
                           .nameAr = "شاي",
                           .priceMinor = 250,
                           .currency = "USD"};
}

domain::Customer customer() {
    return domain::Customer{.id = "c-1",
                            .code = "VT-ABC123",
                            .name = "Rana",
                            .maskedPhone = "+9627****123",
                            .balance = 120,
                            .currency = "USD",
                            .redemptionPoints = 100,
                            .redemptionValue = 500,
                            .minRedeem = 1,
                            .maxRedeem = 20,
                            .pendingRedemption =
                                domain::PendingRedemption{.id = "r-1",
                                                          .currency = "USD",
                                                          .dollar_value = 500,
                                                          .points = 100,
                                                          .expires_at = "2026-12-16T10:00:00Z"}};
}

RegisterDraft draft() {
    return RegisterDraft{.merchantId = "merchant-1",
                         .deviceId = "device-1",
                         .basket = {{product(1), 2}, {product(2), 1}},
                         .customer = customer(),
                         .discountInput = "2.50",
                         .useReserved = true,
                         .manualName = "Gift wrap",
                         .manualPrice = "1",
                         .lookup = "Rana",
                         .offerCode = "VTO-ABCD2345"};
}

class DraftStoreTest : public ::testing::Test {
protected:
    template <typename T> T await(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }

    std::string storedText() { return loadRaw(host.bridge, "load_register_draft"); }

    RealHost host;
    ObservedBridge bridge{host.bridge};
    DraftStore store{&bridge};
};

TEST_F(DraftStoreTest, AWrittenDraftIsRestoredWholeForTheSameRegister) {
    ASSERT_TRUE(await(store.writeDraft(draft())).has_value());
    EXPECT_TRUE(storedText().starts_with(R"([{"version":1,"merchantId":"merchant-1",)"));
    const auto loaded = await(store.loadDraft(kRegister));
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    ASSERT_TRUE(loaded->has_value());
    EXPECT_EQ(**loaded, draft());
    EXPECT_TRUE((*loaded)->customer->pendingRedemption) << "the customer is stored whole";
}

TEST_F(DraftStoreTest, ASalesKeyIsStoredOnlyWhenSetAndRestored) {
    ASSERT_TRUE(await(store.writeDraft(draft())).has_value());
    EXPECT_EQ(storedText().find("saleKey"), std::string::npos);
    RegisterDraft keyed = draft();
    keyed.saleKey = "revodivi-6f1c2a4e-8b0d-4c3a-9e2f-0a1b2c3d4e5f";
    ASSERT_TRUE(await(store.writeDraft(keyed)).has_value());
    const auto loaded = await(store.loadDraft(kRegister));
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    ASSERT_TRUE(loaded->has_value());
    EXPECT_EQ(**loaded, keyed);
}

TEST_F(DraftStoreTest, NothingStoredOrNoCredentialsGiveNoDraft) {
    auto nothing = await(store.loadDraft(kRegister));
    ASSERT_TRUE(nothing.has_value()) << nothing.error();
    EXPECT_FALSE(nothing->has_value());
    ASSERT_TRUE(await(store.writeDraft(draft())).has_value());
    auto unpaired = await(store.loadDraft(std::nullopt));
    ASSERT_TRUE(unpaired.has_value());
    EXPECT_FALSE(unpaired->has_value());
}

TEST_F(DraftStoreTest, AnotherRegistersDraftIsIgnoredAndStaysStored) {
    ASSERT_TRUE(await(store.writeDraft(draft())).has_value());
    const std::string before = storedText();
    for (const auto& other : {DeviceCredentials{"device-2", "t", "merchant-1", "Till", {}},
                              DeviceCredentials{"device-1", "t", "merchant-2", "Till", {}}}) {
        const auto loaded = await(store.loadDraft(other));
        ASSERT_TRUE(loaded.has_value()) << loaded.error();
        EXPECT_FALSE(loaded->has_value());
    }
    EXPECT_EQ(storedText(), before);
}

TEST_F(DraftStoreTest, ClearingWritesAnEmptyDocument) {
    ASSERT_TRUE(await(store.writeDraft(draft())).has_value());
    ASSERT_TRUE(await(store.clearDraft()).has_value());
    EXPECT_EQ(storedText(), "[]");
    const auto loaded = await(store.loadDraft(kRegister));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(loaded->has_value());
}

TEST_F(DraftStoreTest, WritesReachTheHostInCallOrderWithTheTextOfTheirCall) {
    RegisterDraft changing = draft();
    const auto gate = bridge.hold("save_register_draft");
    std::vector<QCoro::Task<StoreResult<void>>> writes;
    writes.push_back(store.writeDraft(changing));
    changing.lookup = "second";
    writes.push_back(store.writeDraft(changing));
    writes.push_back(store.clearDraft());
    changing.lookup = "last";
    writes.push_back(store.writeDraft(changing));
    changing.lookup = "never written";
    gate->finish();
    for (auto& write : writes)
        EXPECT_TRUE(QCoro::waitFor(std::move(write)).has_value());

    std::vector<std::string> lookups;
    for (const Json& arguments : bridge.seenArguments) {
        const Json document = Json::parse(arguments.at("queueJson").get<std::string>());
        lookups.push_back(document.empty() ? "[]" : document[0].at("lookup").get<std::string>());
    }
    EXPECT_EQ(lookups, (std::vector<std::string>{"Rana", "second", "[]", "last"}));
    EXPECT_EQ(bridge.events.size(), 8u);
    const auto loaded = await(store.loadDraft(kRegister));
    ASSERT_TRUE(loaded.has_value() && loaded->has_value());
    EXPECT_EQ((*loaded)->lookup, "last");
}

TEST_F(DraftStoreTest, AFailedWriteReachesItsCallerAloneAndKeepsThePreviousDraft) {
    ASSERT_TRUE(await(store.writeDraft(draft())).has_value());
    const std::string before = storedText();
    bridge.failures["save_register_draft"] = 1;
    auto failing = store.clearDraft();
    RegisterDraft next = draft();
    next.manualName = "after the failure";
    auto following = store.writeDraft(next);
    const auto failed = QCoro::waitFor(std::move(failing));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "The disk is full");
    EXPECT_TRUE(QCoro::waitFor(std::move(following)).has_value());
    EXPECT_NE(storedText().find("after the failure"), std::string::npos);
}

TEST_F(DraftStoreTest, AStoredDraftFailingACheckFailsTheLoadAndIsLeftAlone) {
    storeRaw(host.bridge, "save_register_draft", R"([{"version":2}])");
    const auto loaded = await(store.loadDraft(kRegister));
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), kUnsupportedDraft);
    EXPECT_EQ(storedText(), R"([{"version":2}])");
}

TEST_F(DraftStoreTest, TextThatIsNotJsonFailsTheLoad) {
    bridge.answers["load_register_draft"] = HostAnswer(Json("[{"));
    const auto loaded = await(store.loadDraft(kRegister));
    ASSERT_FALSE(loaded.has_value());
    EXPECT_NE(loaded.error().find("parse error"), std::string::npos) << loaded.error();
}

TEST_F(DraftStoreTest, AQuantityBeyondADoubleIsRefusedNotWaitedFor) {
    std::string text = compactJsonText(draftDocument(draft()));
    const std::string quantity = R"("quantity":2)";
    text.replace(text.find(quantity), quantity.size(), R"("quantity":1e400)");
    storeRaw(host.bridge, "save_register_draft", text);
    const auto loaded = await(store.loadDraft(kRegister));
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), kInvalidDraft);
}

TEST(DraftStoreWithoutHost, ThereIsNoDraftAndWritesDoNothing) {
    DraftStore store(nullptr);
    const auto loaded = QCoro::waitFor(store.loadDraft(kRegister));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(loaded->has_value());
    EXPECT_TRUE(QCoro::waitFor(store.writeDraft(draft())).has_value());
    EXPECT_TRUE(QCoro::waitFor(store.clearDraft()).has_value());
}

// The stored document's checks, in their order, as the load applies them.
struct DraftCase {
    const char* name;
    std::function<void(Json& document)> change;
    /// Empty: the draft is given; "none": no draft; else the failure text.
    std::string outcome;
};

class DraftDocumentChecks : public ::testing::TestWithParam<DraftCase> {};

TEST_P(DraftDocumentChecks, GiveTheDraftNoneOrTheFirstFailure) {
    Json document = draftDocument(draft());
    GetParam().change(document);
    const auto read = readRegisterDraft(document, kRegister);
    const std::string& outcome = GetParam().outcome;
    if (outcome.empty()) {
        ASSERT_TRUE(read.has_value()) << read.error();
        EXPECT_TRUE(read->has_value());
    } else if (outcome == "none") {
        ASSERT_TRUE(read.has_value()) << read.error();
        EXPECT_FALSE(read->has_value());
    } else {
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error(), outcome);
    }
}

Json& element(Json& document) {
    return document[0];
}

void setLines(Json& document, int count, double quantity) {
    Json& basket = element(document)["basket"] = Json::array();
    for (int index = 0; index < count; ++index)
        basket.push_back({{"product", product(index)}, {"quantity", quantity}});
}

const std::vector<DraftCase> kDraftCases = {
    {"Unchanged", [](Json&) {}, ""},
    {"EmptyArray", [](Json& d) { d = Json::array(); }, "none"},
    {"NotAnArray", [](Json& d) { d = Json::object(); }, "none"},
    {"TwoElements", [](Json& d) { d.push_back(d[0]); }, kInvalidDraft},
    {"ElementNull", [](Json& d) { d[0] = nullptr; }, kInvalidDraft},
    {"ElementArray", [](Json& d) { d[0] = Json::array(); }, kInvalidDraft},
    {"Version2", [](Json& d) { element(d)["version"] = 2; }, kUnsupportedDraft},
    {"VersionText", [](Json& d) { element(d)["version"] = "1"; }, kUnsupportedDraft},
    {"VersionMissingBeforeEverythingElse",
     [](Json& d) {
         element(d).erase("version");
         element(d)["basket"] = nullptr;
     },
     kUnsupportedDraft},
    {"OtherMerchantEvenWhenBroken",
     [](Json& d) {
         element(d)["merchantId"] = "merchant-2";
         element(d)["basket"] = nullptr;
     },
     "none"},
    {"OtherDevice", [](Json& d) { element(d)["deviceId"] = "device-2"; }, "none"},
    {"TwoHundredLinesOfQuantity1000", [](Json& d) { setLines(d, 200, 1000); }, ""},
    {"TwoHundredAndOneLines", [](Json& d) { setLines(d, 201, 1); }, kInvalidDraftBasket},
    {"Quantity0", [](Json& d) { setLines(d, 1, 0); }, kInvalidDraftBasket},
    {"Quantity1001", [](Json& d) { setLines(d, 1, 1001); }, kInvalidDraftBasket},
    {"QuantityFraction", [](Json& d) { setLines(d, 1, 1.5); }, kInvalidDraftBasket},
    {"BasketNull", [](Json& d) { element(d)["basket"] = nullptr; }, kInvalidDraftBasket},
    {"NegativePrice", [](Json& d) { element(d)["basket"][0]["product"]["priceMinor"] = -1; },
     kInvalidDraftBasket},
    {"ProductInAnotherCurrency",
     [](Json& d) { element(d)["basket"][0]["product"]["currency"] = "GBP"; }, kInvalidDraftBasket},
    {"ProductsOfMixedSupportedCurrencies",
     [](Json& d) { element(d)["basket"][0]["product"]["currency"] = "JOD"; }, ""},
    {"BarcodeNull", [](Json& d) { element(d)["basket"][0]["product"]["barcode"] = nullptr; }, ""},
    {"BarcodeMissing", [](Json& d) { element(d)["basket"][0]["product"].erase("barcode"); },
     kInvalidDraftBasket},
    {"NameArMissing", [](Json& d) { element(d)["basket"][0]["product"].erase("nameAr"); },
     kInvalidDraftBasket},
    {"BasketCheckedBeforeCustomer",
     [](Json& d) {
         setLines(d, 1, 0);
         element(d)["customer"] = "x";
     },
     kInvalidDraftBasket},
    {"CustomerNull", [](Json& d) { element(d)["customer"] = nullptr; }, ""},
    {"CustomerText", [](Json& d) { element(d)["customer"] = "Rana"; }, kInvalidDraftCustomer},
    {"CustomerMissing", [](Json& d) { element(d).erase("customer"); }, kInvalidDraftCustomer},
    {"CustomerCodeMissing", [](Json& d) { element(d)["customer"].erase("code"); },
     kInvalidDraftCustomer},
    {"CustomerBalanceText", [](Json& d) { element(d)["customer"]["balance"] = "120"; },
     kInvalidDraftCustomer},
    {"CustomerNegativeFractionalBalance", [](Json& d) { element(d)["customer"]["balance"] = -0.5; },
     ""},
    {"CustomerCurrencyUnsupported", [](Json& d) { element(d)["customer"]["currency"] = "GBP"; },
     kInvalidDraftCustomer},
    {"CustomerWithoutReservedReward",
     [](Json& d) { element(d)["customer"]["pendingRedemption"] = nullptr; }, ""},
    // The customer is stored whole; the load does not check this member.
    {"CustomerReservedRewardNotARecord",
     [](Json& d) { element(d)["customer"]["pendingRedemption"] = 5; }, ""},
    {"CustomerCheckedBeforeInput",
     [](Json& d) {
         element(d)["customer"] = 1;
         element(d)["lookup"] = 1;
     },
     kInvalidDraftCustomer},
    {"DiscountInput30", [](Json& d) { element(d)["discountInput"] = std::string(30, '1'); }, ""},
    {"DiscountInput31", [](Json& d) { element(d)["discountInput"] = std::string(31, '1'); },
     kInvalidDraftInput},
    {"DiscountInputOf16Emoji",
     [](Json& d) {
         std::string text;
         for (int i = 0; i < 16; ++i)
             text += "\U0001F600";
         element(d)["discountInput"] = text;
     },
     kInvalidDraftInput},
    {"ManualPriceOf30ArabicDigits",
     [](Json& d) {
         std::string text;
         for (int i = 0; i < 30; ++i)
             text += "٣";
         element(d)["manualPrice"] = text;
     },
     ""},
    {"ManualName201", [](Json& d) { element(d)["manualName"] = std::string(201, 'a'); },
     kInvalidDraftInput},
    {"ManualPrice31", [](Json& d) { element(d)["manualPrice"] = std::string(31, '1'); },
     kInvalidDraftInput},
    {"Lookup200", [](Json& d) { element(d)["lookup"] = std::string(200, 'a'); }, ""},
    {"Lookup201", [](Json& d) { element(d)["lookup"] = std::string(201, 'a'); },
     kInvalidDraftInput},
    {"UseReservedText", [](Json& d) { element(d)["useReserved"] = "true"; }, kInvalidDraftInput},
    {"OfferCodeNull", [](Json& d) { element(d)["offerCode"] = nullptr; }, ""},
    {"OfferCode36", [](Json& d) { element(d)["offerCode"] = std::string(36, 'a'); }, ""},
    {"OfferCode37", [](Json& d) { element(d)["offerCode"] = std::string(37, 'a'); },
     kInvalidDraftInput},
    {"OfferCodeMissing", [](Json& d) { element(d).erase("offerCode"); }, kInvalidDraftInput},
    {"SaleKey", [](Json& d) { element(d)["saleKey"] = "revodivi-1"; }, ""},
    {"SaleKey128", [](Json& d) { element(d)["saleKey"] = std::string(128, 'k'); }, ""},
    {"SaleKey129", [](Json& d) { element(d)["saleKey"] = std::string(129, 'k'); },
     kInvalidDraftInput},
    {"SaleKeyEmpty", [](Json& d) { element(d)["saleKey"] = ""; }, kInvalidDraftInput},
    {"SaleKeyNull", [](Json& d) { element(d)["saleKey"] = nullptr; }, kInvalidDraftInput},
};

INSTANTIATE_TEST_SUITE_P(Cases, DraftDocumentChecks, ::testing::ValuesIn(kDraftCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(DraftDocument, AReservedRewardThatIsNotARecordIsRestoredAsNone) {
    Json document = draftDocument(draft());
    element(document)["customer"]["pendingRedemption"] = Json::array({"r-1"});
    const auto read = readRegisterDraft(document, kRegister);
    ASSERT_TRUE(read.has_value()) << read.error();
    ASSERT_TRUE(read->has_value() && (*read)->customer.has_value());
    EXPECT_EQ((*read)->customer->code, "VT-ABC123");
    EXPECT_FALSE((*read)->customer->pendingRedemption.has_value());
}

// Drafts the register can hold but the next start could not read back.
struct UnreadableDraftCase {
    const char* name;
    std::function<void(RegisterDraft&)> change;
    const char* failure;
};

void PrintTo(const UnreadableDraftCase& c, std::ostream* out) {
    *out << c.name;
}

class UnreadableDrafts : public DraftStoreTest,
                         public ::testing::WithParamInterface<UnreadableDraftCase> {};

TEST_P(UnreadableDrafts, AreRefusedAndThePreviousDraftStaysReadable) {
    ASSERT_TRUE(await(store.writeDraft(draft())).has_value());
    const std::string before = storedText();
    bridge.events.clear();

    RegisterDraft unreadable = draft();
    GetParam().change(unreadable);
    const auto written = await(store.writeDraft(unreadable));
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), GetParam().failure);
    EXPECT_TRUE(bridge.events.empty()) << "nothing reached the host";
    EXPECT_EQ(storedText(), before);
    const auto loaded = await(store.loadDraft(kRegister));
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_EQ(*loaded, draft());
}

constexpr double kUnreadableNumber = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Drafts, UnreadableDrafts,
    ::testing::Values(
        UnreadableDraftCase{"CustomerNumberNotRead",
                            [](RegisterDraft& d) { d.customer->balance = kUnreadableNumber; },
                            kInvalidDraftCustomer},
        UnreadableDraftCase{"CustomerWalletInAnUnsupportedCurrency",
                            [](RegisterDraft& d) { d.customer->currency = "GBP"; },
                            kInvalidDraftCustomer},
        UnreadableDraftCase{
            "ProductPriceNotRead",
            [](RegisterDraft& d) { d.basket[0].product.priceMinor = kUnreadableNumber; },
            kInvalidDraftBasket},
        UnreadableDraftCase{"QuantityBeyondTheDraftLimit",
                            [](RegisterDraft& d) { d.basket[0].quantity = 1001; },
                            kInvalidDraftBasket},
        UnreadableDraftCase{"MoreLinesThanTheDraftHolds",
                            [](RegisterDraft& d) { d.basket.resize(201, d.basket[0]); },
                            kInvalidDraftBasket},
        UnreadableDraftCase{"DiscountInputOverItsLimit",
                            [](RegisterDraft& d) { d.discountInput = std::string(31, '1'); },
                            kInvalidDraftInput},
        UnreadableDraftCase{"ManualNameOverItsLimit",
                            [](RegisterDraft& d) { d.manualName = std::string(201, 'a'); },
                            kInvalidDraftInput},
        UnreadableDraftCase{"LookupOverItsLimit",
                            [](RegisterDraft& d) { d.lookup = std::string(201, 'a'); },
                            kInvalidDraftInput},
        UnreadableDraftCase{"OfferCodeOverItsLimit",
                            [](RegisterDraft& d) { d.offerCode = std::string(37, 'A'); },
                            kInvalidDraftInput}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DraftDocument, WideLimitsAreRestoredWithoutTrimming) {
    Json document = draftDocument(draft());
    setLines(document, 200, 1000);
    const auto read = readRegisterDraft(document, kRegister);
    ASSERT_TRUE(read.has_value() && read->has_value());
    ASSERT_EQ((*read)->basket.size(), 200u);
    EXPECT_EQ((*read)->basket.back().quantity, 1000);
    EXPECT_EQ((*read)->basket.back().product.id, "p-199");
}

} // namespace
} // namespace revodivi::state

#include "terminal/ui/controller/register_controller.h"
#include "tests/support/qstring_print.h"
#include "tests/terminal/ui/controller/sale_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace revodivi::ui::testing {
namespace {

using domain::OfferText;

enum class Register { Online, Offline, Demo };

struct EntryCase {
    const char* name;
    std::string entry;
    bool typed;
    Register mode;
    std::optional<QString> message;
    std::size_t basketLines = 0;
    /// The provisional or selected customer's code and name, if one results.
    std::optional<std::string> customerCode = std::nullopt;
    std::optional<QString> customerName = std::nullopt;
    std::vector<QString> searches = {};
    std::vector<QString> productLookups = {};
    std::optional<std::string> offerCode = std::nullopt;
};

class DispatchOrder : public ::testing::TestWithParam<EntryCase> {};

TEST_P(DispatchOrder, TheFirstMatchingKindOfEntryWins) {
    const EntryCase& entry = GetParam();
    RegisterHarness harness;
    harness.backend.productAnswer = std::optional<domain::Product>();
    if (entry.mode == Register::Offline)
        harness.reachability.setOnline(false);
    if (entry.mode == Register::Demo) {
        harness.start();
        harness.controller->pairing().enterDemoMode();
        settle();
    } else {
        harness.catalogue.writeCatalogueCache(pairedRegister(), corner());
        startPaired(harness);
    }

    dispatch(harness, entry.entry, entry.typed);

    const RegisterState& state = harness.state();
    EXPECT_EQ(state.message, entry.message);
    EXPECT_EQ(state.basket.size(), entry.basketLines);
    EXPECT_EQ(state.customer ? std::optional(state.customer->code) : std::nullopt,
              entry.customerCode);
    if (entry.customerName) {
        ASSERT_TRUE(state.customer);
        EXPECT_EQ(QString::fromStdString(state.customer->name), *entry.customerName);
        EXPECT_TRUE(state.customer->id.empty());
    }
    EXPECT_EQ(harness.backend.searchQueries, entry.searches);
    EXPECT_EQ(harness.backend.productQueries, entry.productLookups);
    EXPECT_EQ(state.offerCode, entry.offerCode);
    EXPECT_EQ(state.busyCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DispatchOrder,
    ::testing::Values(EntryCase{.name = "offerCodeWithALowerCasePrefix",
                                .entry = "  vto-abcdefgh ",
                                .typed = false,
                                .mode = Register::Online,
                                .message = std::nullopt,
                                .offerCode = "vto-abcdefgh"},
                      EntryCase{.name = "offerCodeMalformed",
                                .entry = "VTO-XYZ",
                                .typed = false,
                                .mode = Register::Online,
                                .message = englishOffer(OfferText::error)},
                      EntryCase{.name = "offerCodeOffline",
                                .entry = "VTO-ABCDEFGH",
                                .typed = false,
                                .mode = Register::Offline,
                                .message = englishOffer(OfferText::error)},
                      EntryCase{.name = "offerCodeInDemoMode",
                                .entry = "VTO-ABCDEFGH",
                                .typed = false,
                                .mode = Register::Demo,
                                .message = englishOffer(OfferText::error)},
                      EntryCase{.name = "catalogueBarcodeTypedIntoTheLookUp",
                                .entry = "7290000000019",
                                .typed = true,
                                .mode = Register::Online,
                                .message = std::nullopt,
                                .basketLines = 1},
                      EntryCase{.name = "catalogueBarcodeOffline",
                                .entry = "7290000000019",
                                .typed = false,
                                .mode = Register::Offline,
                                .message = std::nullopt,
                                .basketLines = 1},
                      EntryCase{.name = "shortMemberCodeScanned",
                                .entry = "vt-ab12cd",
                                .typed = false,
                                .mode = Register::Online,
                                .message = english(TextKey::customerNotFound),
                                .searches = {QStringLiteral("VT-AB12CD")}},
                      EntryCase{.name = "phoneScannedIsABarcode",
                                .entry = "0501234567",
                                .typed = false,
                                .mode = Register::Online,
                                .message = english(TextKey::unknownProduct),
                                .productLookups = {QStringLiteral("0501234567")}},
                      EntryCase{.name = "phoneTypedIsACustomer",
                                .entry = "0501234567",
                                .typed = true,
                                .mode = Register::Online,
                                .message = english(TextKey::customerNotFound),
                                .searches = {QStringLiteral("0501234567")}},
                      EntryCase{.name = "nameTyped",
                                .entry = "Rania",
                                .typed = true,
                                .mode = Register::Online,
                                .message = english(TextKey::customerNotFound),
                                .searches = {QStringLiteral("Rania")}},
                      EntryCase{.name = "nameTypedOffline",
                                .entry = "Rania",
                                .typed = true,
                                .mode = Register::Offline,
                                .message = english(TextKey::onlineLookupRequired)},
                      EntryCase{.name = "localPhoneTypedOffline",
                                .entry = "0501234567",
                                .typed = true,
                                .mode = Register::Offline,
                                .message = english(TextKey::onlineLookupRequired)},
                      EntryCase{.name = "internationalPhoneTypedOffline",
                                .entry = "00972 50 123 4567",
                                .typed = true,
                                .mode = Register::Offline,
                                .message = std::nullopt,
                                .customerCode = "+972501234567",
                                .customerName = english(TextKey::offlineCustomer)},
                      EntryCase{.name = "memberCodeInDemoMode",
                                .entry = "VT-AB12CD",
                                .typed = false,
                                .mode = Register::Demo,
                                .message = std::nullopt,
                                .customerCode = "VT-AB12CD",
                                .customerName = QStringLiteral("Rania B.")},
                      EntryCase{.name = "unknownBarcodeOffline",
                                .entry = "4006381333931",
                                .typed = false,
                                .mode = Register::Offline,
                                .message = english(TextKey::unknownProduct)},
                      EntryCase{.name = "blank",
                                .entry = " \t ",
                                .typed = true,
                                .mode = Register::Online,
                                .message = std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DispatchOffer, AnOpenPanelTakesNoOtherCodeAndNoCustomer) {
    RegisterHarness harness;
    startPaired(harness);
    dispatch(harness, "VTO-ABCDEFGH", false);
    ASSERT_EQ(harness.state().offerCode, "VTO-ABCDEFGH");

    // The same code again, in another spelling, is the scanner repeating.
    dispatch(harness, "vto-abcdefgh", false);
    EXPECT_EQ(harness.state().message, std::nullopt);

    for (const std::string entry : {"VTO-HGFEDCBA", "VT-AB12CD"}) {
        harness.controller->clearMessage();
        dispatch(harness, entry, false);
        EXPECT_EQ(harness.state().message, englishOffer(OfferText::locked)) << entry;
    }
    EXPECT_EQ(harness.state().offerCode, "VTO-ABCDEFGH");
    EXPECT_TRUE(harness.backend.searchQueries.empty());
}

TEST(DispatchOffer, APanelOpenedWithoutACodeTakesNoScannedCode) {
    RegisterHarness harness;
    startPaired(harness);
    harness.controller->openOfferPanel();
    dispatch(harness, "VTO-ABCDEFGH", false);
    EXPECT_EQ(harness.state().message, englishOffer(OfferText::locked));
    EXPECT_EQ(harness.state().offerCode, "");
}

TEST(DispatchOffer, AnAcceptedCodeBringsTheWindowBackAndIsIgnoredWhileALookUpRuns) {
    RegisterHarness harness;
    startPaired(harness);
    QCoro::Task<> parked = harness.controller->host().setWindowState(WindowState::HiddenRight);
    settle();

    const Gate held = closedGate();
    harness.backend.searchGates.push_back(held);
    dispatch(harness, "Rania", true);
    dispatch(harness, "VTO-ABCDEFGH", false);
    EXPECT_EQ(harness.state().offerCode, std::nullopt);
    open(held);
    settle();

    dispatch(harness, "VTO-ABCDEFGH", false);
    EXPECT_EQ(harness.state().windowState, WindowState::Expanded);
    std::vector<state::Json> windowCalls;
    for (const auto& [command, arguments] : harness.host.calls)
        if (command == "set_revodivi_window_state")
            windowCalls.push_back(arguments);
    ASSERT_EQ(windowCalls.size(), 2U);
    EXPECT_EQ(windowCalls.back().at("windowState"), "expanded");
}

TEST(DispatchProduct, CurrencyAndLookUpOutcomes) {
    RegisterHarness harness;
    domain::BootstrapData shop = corner();
    shop.products.push_back({.id = "p-usd",
                             .barcode = "0123456789012",
                             .name = "Imported tea",
                             .nameAr = "شاي مستورد",
                             .priceMinor = 300,
                             .currency = "USD"});
    harness.backend.bootstrapAnswer = shop;
    startPaired(harness);

    dispatch(harness, "0123456789012", false);
    EXPECT_EQ(harness.state().message, english(TextKey::currencyUnavailable));
    EXPECT_TRUE(harness.state().basket.empty());

    domain::Product online = shop.products.front();
    online.id = "p-online";
    online.barcode = "5000000000001";
    harness.backend.productAnswer = std::optional(online);
    dispatch(harness, "5000000000001", false);
    ASSERT_EQ(harness.state().basket.size(), 1U);
    // Found online, not added to the catalogue: asked again next time.
    dispatch(harness, "5000000000001", false);
    EXPECT_EQ(harness.backend.productQueries.size(), 2U);
    EXPECT_EQ(harness.state().basket.front().quantity, 2);

    online.currency = "EUR";
    harness.backend.productAnswer = std::optional(online);
    dispatch(harness, "5000000000001", false);
    EXPECT_EQ(harness.state().message, english(TextKey::currencyUnavailable));

    harness.backend.productAnswer =
        std::unexpected(backend::BackendError{.code = "", .message = "timeout"});
    dispatch(harness, "5000000000001", false);
    EXPECT_EQ(harness.state().message, english(TextKey::lookupFailed));
}

TEST(DispatchProduct, ABarcodeEnteredInTheLookUpFieldLeavesItEmptyForTheNextScan) {
    RegisterHarness harness;
    startPaired(harness);
    for (int scan = 1; scan <= 2; ++scan) {
        // A scanner types into the focused field and ends with Enter.
        harness.controller->entries().setLookup(QString::fromStdString(harness.state().lookup) +
                                                QStringLiteral("7290000000019"));
        dispatch(harness, harness.state().lookup, true);
        ASSERT_EQ(harness.state().basket.size(), 1U);
        EXPECT_EQ(harness.state().basket.front().quantity, scan);
        EXPECT_EQ(harness.state().lookup, "");
    }
    // A scan that is not the field's leaves what the cashier typed there.
    harness.controller->entries().setLookup(QStringLiteral("Ran"));
    dispatch(harness, "7290000000019", false);
    EXPECT_EQ(harness.state().lookup, "Ran");
}

TEST(CustomerSearch, OneRowSelectsItSeveralAskToChooseAFullPageOffersMore) {
    RegisterHarness harness;
    startPaired(harness);

    harness.backend.searchAnswer = std::vector{member()};
    harness.controller->entries().setLookup(QStringLiteral("Rania"));
    dispatch(harness, "Rania", true);
    ASSERT_TRUE(harness.state().customer);
    EXPECT_EQ(harness.state().customer->id, "c-1");
    EXPECT_EQ(harness.state().lookup, "");
    EXPECT_EQ(harness.state().message, std::nullopt);

    std::vector<domain::Customer> page;
    for (int row = 0; row < 20; ++row)
        page.push_back(member("c-" + std::to_string(row)));
    harness.backend.searchAnswers = {page, std::vector{member("c-20"), member("c-21")}};
    dispatch(harness, "Rania", true);
    EXPECT_EQ(harness.state().customer, std::nullopt);
    EXPECT_EQ(harness.state().candidates.size(), 20U);
    EXPECT_TRUE(harness.state().hasMoreCandidates);
    EXPECT_EQ(harness.state().message, english(TextKey::chooseCustomer));

    QCoro::Task<> more = harness.controller->entries().loadMoreCustomers();
    settle();
    EXPECT_EQ(harness.backend.searchQueries.back(), QStringLiteral("Rania"));
    EXPECT_EQ(harness.backend.searchAfter.back(), QStringLiteral("c-19"));
    EXPECT_EQ(harness.state().candidates.size(), 22U);
    EXPECT_FALSE(harness.state().hasMoreCandidates);
}

TEST(CustomerSearch, AnAnswerOvertakenByAnEditIsDroppedWithItsFailure) {
    RegisterHarness harness;
    startPaired(harness);
    for (const bool fails : {false, true}) {
        const Gate held = closedGate();
        harness.backend.searchGates.push_back(held);
        harness.backend.searchAnswers = {
            fails ? backend::BackendResult<std::vector<domain::Customer>>(
                        std::unexpected(backend::BackendError{.code = "", .message = "timeout"}))
                  : std::vector{member()}};
        dispatch(harness, "Rania", true);
        EXPECT_TRUE(harness.state().lookupBusy());
        harness.controller->entries().setLookup(QStringLiteral("Rani"));
        open(held);
        settle();
        EXPECT_EQ(harness.state().customer, std::nullopt) << fails;
        EXPECT_EQ(harness.state().message, std::nullopt) << fails;
        EXPECT_FALSE(harness.state().lookupBusy());
    }
}

TEST(CustomerSearch, AFurtherPageArrivingAfterAClearIsDropped) {
    RegisterHarness harness;
    startPaired(harness);
    std::vector<domain::Customer> page(20, member());
    harness.backend.searchAnswer = page;
    dispatch(harness, "Rania", true);
    const Gate held = closedGate();
    harness.backend.searchGates.push_back(held);
    QCoro::Task<> more = harness.controller->entries().loadMoreCustomers();
    settle();
    harness.controller->entries().clearCustomer();
    open(held);
    settle();
    EXPECT_EQ(harness.state().candidates.size(), 20U);
}

TEST(CustomerSearch, AFailedSearchSaysSoAndSelectingClearsTheSaleInputs) {
    RegisterHarness harness;
    startPaired(harness);
    harness.backend.searchAnswer =
        std::unexpected(backend::BackendError{.code = "", .message = "timeout"});
    dispatch(harness, "Rania", true);
    EXPECT_EQ(harness.state().message, english(TextKey::lookupFailed));

    harness.controller->entries().selectCustomer(member());
    harness.controller->sale().setDiscountInput(QStringLiteral("2"));
    harness.controller->entries().selectCustomer(member("c-2"));
    EXPECT_EQ(harness.state().discountInput, "");
    EXPECT_EQ(harness.state().message, std::nullopt);

    harness.controller->entries().setLookup(QStringLiteral("kept"));
    harness.controller->entries().clearCustomer();
    EXPECT_EQ(harness.state().customer, std::nullopt);
    EXPECT_EQ(harness.state().lookup, "kept");
}

struct AccessCase {
    const char* name;
    std::string status;
    bool saleOpen;
    bool fails;
    std::string sentCommand; ///< empty: nothing sent
    std::optional<bool> openSettings;
    std::optional<TextKey> message;
};

class ScannerAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(ScannerAccess, TheStripsRequestFollowsTheStatus) {
    const AccessCase& access = GetParam();
    RegisterHarness harness;
    harness.host.scannerStatus = access.status;
    startPaired(harness);
    if (access.saleOpen)
        dispatch(harness, "7290000000019", false);
    if (access.fails) {
        harness.host.failures["request_scanner_access"] = 1;
        harness.host.failures["restart_revodivi"] = 1;
    }
    const std::size_t before = harness.host.calls.size();

    QCoro::Task<> requested = harness.controller->host().requestScannerAccess();
    settle();

    std::vector<std::pair<std::string, state::Json>> sent(harness.host.calls.begin() + before,
                                                          harness.host.calls.end());
    if (access.sentCommand.empty()) {
        EXPECT_TRUE(sent.empty());
    } else {
        ASSERT_EQ(sent.size(), 1U);
        EXPECT_EQ(sent.front().first, access.sentCommand);
        if (access.openSettings) {
            EXPECT_EQ(sent.front().second.at("openSettings"), *access.openSettings);
        }
    }
    EXPECT_EQ(harness.state().message,
              access.message ? std::optional(english(*access.message)) : std::nullopt);
    EXPECT_FALSE(harness.state().scannerRequestBusy);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScannerAccess,
    ::testing::Values(AccessCase{"permissionStillMissing", "permission_required", false, false,
                                 "request_scanner_access", true,
                                 TextKey::scannerPermissionFollowUp},
                      AccessCase{"unavailableRetried", "unavailable", false, false,
                                 "request_scanner_access", false, std::nullopt},
                      AccessCase{"requestFails", "unavailable", false, true,
                                 "request_scanner_access", false, TextKey::scannerPermissionError},
                      AccessCase{"restart", "restart_required", false, false, "restart_revodivi",
                                 std::nullopt, std::nullopt},
                      AccessCase{"restartFails", "restart_required", false, true,
                                 "restart_revodivi", std::nullopt, TextKey::scannerPermissionError},
                      AccessCase{"noRestartDuringASale", "restart_required", true, false, "",
                                 std::nullopt, std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ScannerAccessFollowUp, TheFollowUpGoesOnceTheListenerIsReady) {
    RegisterHarness harness;
    harness.host.scannerStatus = "permission_required";
    startPaired(harness);
    harness.controller->toggleLocale();
    QCoro::Task<> requested = harness.controller->host().requestScannerAccess();
    settle();
    ASSERT_EQ(harness.state().message, text(Locale::Ar, TextKey::scannerPermissionFollowUp));
    harness.controller->toggleLocale(); // the Arabic text stays; it is still recognised
    harness.events.emitEvent(QStringLiteral("scanner-status"), QStringLiteral("ready"));
    EXPECT_EQ(harness.state().message, std::nullopt);
}

} // namespace
} // namespace revodivi::ui::testing

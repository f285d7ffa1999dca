#include "terminal/state/offer_attempt.h"
#include "terminal/state/queued_sale.h"
#include "terminal/state/register_draft.h"
#include "terminal/ui/text/register_texts.h"
#include "tests/support/fakes/counting_uuids.h"
#include "tests/support/qstring_print.h"
#include "tests/terminal/ui/controller/register_harness.h"
#include "tests/terminal/ui/controller/sale_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace revodivi::ui::testing {
namespace {

using namespace std::chrono_literals;

using revodivi::testing::CountingUuids;

/// One saved sale of the paired register, as the queue stores it.
std::string oneSavedSale() {
    CountingUuids uuids;
    const domain::BasketLine line{corner().products.front(), 1};
    const auto sale = state::buildSaleRecord(
        {line}, "", "ILS",
        std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(1790000000000)),
        uuids);
    return state::Json::array({state::Json(*sale)}).dump();
}

std::string draftOf(const std::string& merchantId, const std::string& deviceId) {
    state::RegisterDraft draft{.merchantId = merchantId, .deviceId = deviceId};
    draft.basket = {{corner().products.front(), 2}};
    draft.manualName = "Gift wrap";
    return state::draftDocument(draft).dump();
}

QString en(TextKey key) {
    return text(Locale::En, key);
}

// ---------------------------------------------------------------------------
// Start-up restore

TEST(RegisterRestore, FirstStartShowsPairingWithoutMessageOrDraftAndStoresEnglish) {
    RegisterHarness harness;
    harness.start();
    const RegisterState& state = harness.state();
    EXPECT_TRUE(std::holds_alternative<CredentialsAbsent>(state.credentials));
    EXPECT_TRUE(state.restored);
    EXPECT_FALSE(state.storageLocked);
    EXPECT_FALSE(state.message.has_value());
    EXPECT_EQ(harness.host.count("save_register_draft"), 0);
    EXPECT_EQ(harness.locale.stored, QString("en"));
    EXPECT_EQ(harness.controller->connectionStatus(), ConnectionStatus::Unpaired);
    EXPECT_EQ(state.appVersion, QString("0.3.18"));
}

TEST(RegisterRestore, CredentialsStayLoadingUntilBothLoadsHaveAnswered) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    // Hold the queue: the register must not show the pairing or register
    // screens before it knows both.
    revodivi::testing::ObservedBridge observed(harness.host);
    auto gate = observed.hold("load_encrypted_queue");
    state::TerminalSaleStore heldStore(&observed);
    state::SaleQueue heldQueue(heldStore, harness.saleBackend);
    state::CredentialAccess heldCredentials(&observed);
    RegisterServices services{.host = &observed,
                              .backend = harness.backend,
                              .queue = heldQueue,
                              .attempts = harness.attempts,
                              .offers = harness.offers,
                              .drafts = harness.drafts,
                              .catalogue = harness.catalogue,
                              .credentials = heldCredentials,
                              .localeStore = harness.locale,
                              .uuids = harness.uuids,
                              .scheduler = harness.scheduler,
                              .reachability = harness.reachability,
                              .focus = harness.focus,
                              .keys = harness.keys};
    RegisterController controller(std::move(services));
    controller.start();
    settle();
    EXPECT_TRUE(credentialsLoading(controller.state().credentials));
    EXPECT_EQ(controller.connectionStatus(), ConnectionStatus::Checking);
    gate->finish();
    settle();
    EXPECT_NE(presentCredentials(controller.state().credentials), nullptr);
}

struct DraftCase {
    const char* name;
    std::string storedDraft;
    bool applied;
    bool locked;
};

class RegisterDraftRestore : public ::testing::TestWithParam<DraftCase> {};

TEST_P(RegisterDraftRestore, AppliesOnlyThisRegistersDraftAndLocksOnARejectedOne) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    harness.host.documents["draft"] = GetParam().storedDraft;
    harness.start();
    const RegisterState& state = harness.state();
    EXPECT_EQ(state.basket.size(), GetParam().applied ? 1u : 0u);
    EXPECT_EQ(state.manualName, GetParam().applied ? "Gift wrap" : "");
    EXPECT_EQ(state.storageLocked, GetParam().locked);
    EXPECT_EQ(state.restored, !GetParam().locked);
    if (GetParam().locked) {
        EXPECT_TRUE(std::holds_alternative<CredentialsAbsent>(state.credentials));
        EXPECT_EQ(state.message, en(TextKey::storageFailed));
        // Pairing is refused while storage is locked.
        QCoro::waitFor(harness.controller->pairing().pair());
        EXPECT_EQ(state.message, en(TextKey::nativeRequired));
        EXPECT_TRUE(harness.backend.pairCodes.empty());
    } else {
        EXPECT_FALSE(state.message.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drafts, RegisterDraftRestore,
    ::testing::Values(
        DraftCase{"ThisRegister", draftOf("merchant-1", "device-1"), true, false},
        DraftCase{"OtherMerchant", draftOf("merchant-2", "device-1"), false, false},
        DraftCase{"OtherDevice", draftOf("merchant-1", "device-2"), false, false},
        DraftCase{"NotJson", "{\"version\":", false, true},
        DraftCase{"BasketNotAList",
                  R"([{"version":1,"merchantId":"merchant-1","deviceId":"device-1","basket":7}])",
                  false, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(RegisterRestore, AFailedLoadLocksStorageAndNoDraftIsEverWritten) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    harness.host.failures["load_encrypted_queue"] = 1;
    harness.start();
    EXPECT_TRUE(harness.state().storageLocked);
    EXPECT_FALSE(harness.state().restored);
    EXPECT_FALSE(harness.controller->canInstall());
    QCoro::waitFor(harness.controller->storage().saveDraft());
    EXPECT_EQ(harness.host.count("save_register_draft"), 0);
}

TEST(RegisterDraftAutosave, AFailedWriteLocksStorage) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    harness.start();
    const int writes = harness.host.count("save_register_draft");
    harness.host.failures["save_register_draft"] = 1;
    harness.controller->openOfferPanel(); // a draft field changes
    settle();
    EXPECT_EQ(harness.host.count("save_register_draft"), writes + 1);
    EXPECT_TRUE(harness.state().storageLocked);
    EXPECT_EQ(harness.state().message, en(TextKey::storageFailed));
    EXPECT_FALSE(harness.controller->canInstall());
}

// ---------------------------------------------------------------------------
// Locale

struct LocaleCase {
    const char* name;
    std::optional<QString> stored;
    Locale locale;
    QString storedAfter;
};

class RegisterLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(RegisterLocale, OnlyExactlyArSelectsArabicAndTheChoiceIsWrittenBack) {
    RegisterHarness harness;
    harness.locale.stored = GetParam().stored;
    harness.start();
    EXPECT_EQ(harness.state().locale, GetParam().locale);
    EXPECT_EQ(harness.locale.stored, GetParam().storedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Stored, RegisterLocale,
    ::testing::Values(LocaleCase{"Missing", std::nullopt, Locale::En, "en"},
                      LocaleCase{"Arabic", QString("ar"), Locale::Ar, "ar"},
                      LocaleCase{"UpperCase", QString("AR"), Locale::En, "en"},
                      LocaleCase{"Regional", QString("ar-JO"), Locale::En, "en"},
                      LocaleCase{"OtherLanguage", QString("fr"), Locale::En, "en"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(RegisterLocale, SwitchingRefreshesTheCatalogueAgainAndKeepsTheShownMessage) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    harness.backend.bootstrapAnswer =
        std::unexpected(backend::BackendError{.code = "", .message = "timed out"});
    harness.start();
    EXPECT_EQ(harness.controller->connectionStatus(), ConnectionStatus::ConnectionError);
    EXPECT_EQ(harness.backend.bootstrapCalls, 1);

    harness.backend.bootstrapAnswer = corner();
    harness.controller->clearMessage();
    harness.controller->setMessage(TextKey::pairError);
    harness.controller->toggleLocale();
    settle();
    EXPECT_EQ(harness.backend.bootstrapCalls, 2);
    EXPECT_EQ(harness.controller->connectionStatus(), ConnectionStatus::Connected);
    EXPECT_EQ(harness.state().message, en(TextKey::pairError));
    EXPECT_EQ(harness.locale.stored, QString("ar"));
}

// ---------------------------------------------------------------------------
// Catalogue refresh

TEST(RegisterCatalogue, OfflineUsesTheCacheSilentlyAndWithoutOneAsksToConnect) {
    for (const bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "with cache" : "without cache");
        RegisterHarness harness;
        harness.storeCredentials(pairedRegister());
        if (cached)
            harness.catalogue.writeCatalogueCache(pairedRegister(), corner());
        harness.reachability.setOnline(false);
        harness.start();
        const RegisterState& state = harness.state();
        EXPECT_EQ(harness.controller->connectionStatus(), ConnectionStatus::PairedOffline);
        EXPECT_EQ(harness.backend.bootstrapCalls, 0);
        if (cached) {
            EXPECT_EQ(state.currency, "ILS");
            EXPECT_EQ(state.products.size(), 1u);
            EXPECT_FALSE(state.message.has_value());
        } else {
            EXPECT_FALSE(state.currency.has_value());
            EXPECT_EQ(state.message, en(TextKey::currencyUnavailable));
        }
    }
}

TEST(RegisterCatalogue, AFailedRefreshKeepsTheCachedCatalogue) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    harness.catalogue.writeCatalogueCache(pairedRegister(), corner());
    harness.backend.bootstrapAnswer =
        std::unexpected(backend::BackendError{.code = "28000", .message = "bad token"});
    harness.start();
    EXPECT_EQ(harness.controller->connectionStatus(), ConnectionStatus::ConnectionError);
    EXPECT_EQ(harness.controller->connectionTone(), Tone::Error);
    EXPECT_EQ(harness.state().currency, "ILS");
    EXPECT_EQ(harness.state().products.size(), 1u);
    EXPECT_EQ(harness.state().message, en(TextKey::connectionError));
}

TEST(RegisterCatalogue, ANewMerchantNameIsSavedAndShownAtOnce) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    harness.backend.bootstrapAnswer = corner("Corner Shop & Bakery");
    harness.start();
    EXPECT_EQ(harness.controller->connectionTexts().title, QString("Corner Shop & Bakery"));
    const auto stored = state::Json::parse(*harness.host.credentials);
    EXPECT_EQ(stored.at("merchantName"), "Corner Shop & Bakery");
    EXPECT_EQ(stored.at("deviceToken"), "token-1");
}

TEST(RegisterCatalogue, ASupersededRefreshDropsItsAnswer) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    auto first = closedGate();
    harness.backend.bootstrapGates.push_back(first);
    harness.backend.bootstrapAnswer = corner("Old name");
    harness.start();
    ASSERT_EQ(harness.backend.bootstrapCalls, 1);
    // The network drops and returns: a second refresh answers first.
    harness.reachability.setOnline(false);
    harness.backend.bootstrapAnswer = corner("New name");
    harness.reachability.setOnline(true);
    settle();
    EXPECT_EQ(harness.state().merchantName, "New name");
    harness.backend.bootstrapAnswer = corner("Old name");
    open(first);
    settle();
    EXPECT_EQ(harness.state().merchantName, "New name");
}

TEST(RegisterCatalogue, DemoModeShowsTheSampleCatalogueAndConnectMerchantDropsIt) {
    RegisterHarness harness;
    harness.start();
    harness.controller->pairing().enterDemoMode();
    settle();
    EXPECT_EQ(harness.controller->connectionStatus(), ConnectionStatus::Demo);
    EXPECT_EQ(harness.state().products.size(), 3u);
    EXPECT_EQ(harness.state().rule.version, 7);
    EXPECT_EQ(harness.host.count("save_register_draft"), 0); // demo is never saved

    QCoro::waitFor(harness.controller->pairing().unpair());
    settle();
    EXPECT_FALSE(harness.state().demoMode);
    EXPECT_TRUE(harness.state().products.empty());
    EXPECT_EQ(harness.controller->connectionStatus(), ConnectionStatus::Unpaired);
}

// ---------------------------------------------------------------------------
// Pairing and unpairing

TEST(RegisterPairing, APairedCodeIsSavedFirstThenTheEmptyDraftIsWritten) {
    RegisterHarness harness;
    harness.start();
    harness.controller->pairing().setPairCode("abcd-ef12-3456-extra");
    EXPECT_EQ(harness.state().pairCode, QString("ABCD-EF12-3456"));
    EXPECT_TRUE(harness.controller->canPair());
    auto paired = pairedRegister();
    paired.merchantName.reset();
    harness.backend.pairAnswer = paired;

    QCoro::waitFor(harness.controller->pairing().pair());
    settle();
    EXPECT_EQ(harness.backend.pairCodes, std::vector<QString>{"ABCD-EF12-3456"});
    ASSERT_NE(presentCredentials(harness.state().credentials), nullptr);
    EXPECT_TRUE(harness.host.credentials.has_value());
    EXPECT_FALSE(harness.state().actionLock);
    EXPECT_FALSE(harness.state().pairingBusy);
    EXPECT_TRUE(harness.state().pairCode.isEmpty());
    EXPECT_EQ(harness.controller->connectionStatus(), ConnectionStatus::Connected);
    EXPECT_EQ(harness.controller->connectionTexts().subtitle,
              QString("Merchant connected · Register Front till · Version 0.3.18"));
    // The autosave after the lock's release wrote this pairing's empty draft.
    const auto draft = state::Json::parse(harness.host.documents["draft"]);
    ASSERT_EQ(draft.size(), 1u);
    EXPECT_EQ(draft[0].at("merchantId"), "merchant-1");
}

TEST(RegisterPairing, FailuresShowPairErrorAndChangeNothingElse) {
    for (const bool saveFails : {false, true}) {
        SCOPED_TRACE(saveFails ? "credential save fails" : "procedure fails");
        RegisterHarness harness;
        harness.start();
        harness.controller->pairing().setPairCode("ABCD-EF12-3456");
        if (saveFails) {
            harness.backend.pairAnswer = pairedRegister();
            harness.host.failures["save_device_credentials"] = 1;
        }
        QCoro::waitFor(harness.controller->pairing().pair());
        settle();
        EXPECT_EQ(harness.state().message, en(TextKey::pairError));
        EXPECT_TRUE(std::holds_alternative<CredentialsAbsent>(harness.state().credentials));
        EXPECT_EQ(harness.state().pairCode, QString("ABCD-EF12-3456"));
        EXPECT_FALSE(harness.state().actionLock);
    }
}

TEST(RegisterPairing, WithoutTheNativeHostPairingNeedsTheInstalledTerminal) {
    RegisterHarness harness;
    harness.start(/*withHost=*/false);
    harness.controller->pairing().setPairCode("ABCD-EF12-3456");
    QCoro::waitFor(harness.controller->pairing().pair());
    EXPECT_EQ(harness.state().message, en(TextKey::nativeRequired));
    EXPECT_TRUE(harness.backend.pairCodes.empty());
}

struct UnpairCase {
    const char* name;
    std::string queue;
    std::string attempts;
    bool refused;
};

class RegisterUnpair : public ::testing::TestWithParam<UnpairCase> {};

TEST_P(RegisterUnpair, RefusedWhileAnythingUnsentIsSavedOtherwiseClearsDraftAndCredentials) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    harness.host.documents["draft"] = draftOf("merchant-1", "device-1");
    harness.start();
    // Only now, so the start-up flush does not send the saved sale.
    harness.host.documents["queue"] = GetParam().queue;
    harness.host.documents["attempts"] = GetParam().attempts;

    QCoro::waitFor(harness.controller->pairing().unpair());
    settle();
    if (GetParam().refused) {
        EXPECT_EQ(harness.state().message, en(TextKey::switchBlocked));
        EXPECT_NE(presentCredentials(harness.state().credentials), nullptr);
        EXPECT_TRUE(harness.host.credentials.has_value());
        EXPECT_EQ(harness.state().basket.size(), 1u);
    } else {
        EXPECT_FALSE(harness.state().message.has_value());
        EXPECT_TRUE(std::holds_alternative<CredentialsAbsent>(harness.state().credentials));
        EXPECT_FALSE(harness.host.credentials.has_value());
        EXPECT_EQ(harness.host.documents["draft"], "[]");
        EXPECT_TRUE(harness.state().basket.empty());
    }
    EXPECT_FALSE(harness.state().actionLock);
}

INSTANTIATE_TEST_SUITE_P(Saved, RegisterUnpair,
                         ::testing::Values(UnpairCase{"NothingSaved", "[]", "[]", false},
                                           UnpairCase{"OneSale", oneSavedSale(), "[]", true},
                                           UnpairCase{"OneAttemptOfThisMerchant", "[]",
                                                      oneSavedAttempt("merchant-1"), true},
                                           UnpairCase{"OneAttemptOfAnotherMerchant", "[]",
                                                      oneSavedAttempt("merchant-7"), true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(RegisterUnpair, AStorageFailureDuringTheClearShowsSwitchError) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    harness.start();
    harness.host.failures["clear_device_credentials"] = 1;
    QCoro::waitFor(harness.controller->pairing().unpair());
    EXPECT_EQ(harness.state().message, en(TextKey::switchError));
    EXPECT_NE(presentCredentials(harness.state().credentials), nullptr);
    EXPECT_FALSE(harness.state().actionLock);
}

TEST(RegisterUnpair, DoesNothingWhileALookUpOrTheOfferPanelIsOpen) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    harness.start();
    harness.controller->entries().beginBusy();
    QCoro::waitFor(harness.controller->pairing().unpair());
    harness.controller->entries().endBusy();
    harness.controller->openOfferPanel();
    EXPECT_FALSE(harness.controller->canUnpair());
    QCoro::waitFor(harness.controller->pairing().unpair());
    EXPECT_NE(presentCredentials(harness.state().credentials), nullptr);
    EXPECT_EQ(harness.host.count("clear_device_credentials"), 0);
}

// ---------------------------------------------------------------------------
// Loops

TEST(RegisterLoops, TheFlushRunsAtOnceEveryFifteenSecondsAndOnFocusNeverTwiceAtOnce) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    harness.host.documents["queue"] = oneSavedSale();
    auto held = closedGate();
    harness.saleBackend.checkGates.push_back(held);
    harness.start();
    EXPECT_EQ(harness.saleBackend.checks, 1); // the flush at start, held
    harness.focus.gain();
    harness.focus.gain();
    harness.scheduler.advance(15s);
    settle();
    EXPECT_EQ(harness.saleBackend.checks, 1);
    open(held);
    settle();
    EXPECT_EQ(harness.saleBackend.sends, 1);
    EXPECT_EQ(harness.state().queueCount, 0);

    // Offline the loop stops; back online it flushes at once again.
    harness.host.documents["queue"] = oneSavedSale();
    harness.reachability.setOnline(false);
    harness.scheduler.advance(60s);
    settle();
    EXPECT_EQ(harness.saleBackend.checks, 1);
    harness.reachability.setOnline(true);
    settle();
    EXPECT_EQ(harness.saleBackend.checks, 2);
    harness.host.documents["queue"] = oneSavedSale();
    harness.scheduler.advance(15s);
    settle();
    EXPECT_EQ(harness.saleBackend.checks, 3);
}

TEST(RegisterLoops, AFailedFlushLocksStorage) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    harness.start();
    harness.host.failures["load_encrypted_queue"] = 5;
    harness.scheduler.advance(15s);
    settle();
    EXPECT_TRUE(harness.state().storageLocked);
    EXPECT_EQ(harness.state().message, en(TextKey::storageFailed));
    EXPECT_TRUE(harness.controller->messageIsError());
}

TEST(RegisterLoops, ARefreshedCustomerArrivingAfterAnotherWasChosenIsDiscarded) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    state::RegisterDraft draft{.merchantId = "merchant-1", .deviceId = "device-1"};
    draft.customer = domain::Customer{
        .id = "c-1", .code = "VT-AAAAAA", .name = "Rana", .balance = 10, .currency = "ILS"};
    harness.host.documents["draft"] = state::draftDocument(draft).dump();
    harness.start();
    ASSERT_TRUE(harness.state().customer.has_value());

    // Nothing at the loop's start; the first refresh comes after 15 s.
    EXPECT_TRUE(harness.backend.searchQueries.empty());
    auto held = closedGate();
    harness.backend.searchGates.push_back(held);
    auto refreshed = *draft.customer;
    refreshed.balance = 99;
    harness.backend.searchAnswer = std::vector<domain::Customer>{refreshed};
    harness.scheduler.advance(15s);
    settle();
    ASSERT_EQ(harness.backend.searchQueries, std::vector<QString>{"VT-AAAAAA"});
    EXPECT_EQ(harness.state().customer->balance, 10);
    open(held);
    settle();
    EXPECT_EQ(harness.state().customer->balance, 99);
}

/// A paired register whose restored sale has customer c-1 (balance 10); the
/// backend now knows a balance of 99.
struct CustomerOnScreen {
    CustomerOnScreen() {
        harness.storeCredentials(pairedRegister());
        state::RegisterDraft draft{.merchantId = "merchant-1", .deviceId = "device-1"};
        draft.customer = domain::Customer{
            .id = "c-1", .code = "VT-AAAAAA", .name = "Rana", .balance = 10, .currency = "ILS"};
        harness.host.documents["draft"] = state::draftDocument(draft).dump();
        refreshed = *draft.customer;
        refreshed.balance = 99;
        harness.backend.searchAnswer = std::vector<domain::Customer>{refreshed};
        harness.start();
    }

    RegisterHarness harness;
    domain::Customer refreshed;
};

struct CustomerRefreshCase {
    const char* name;
    std::function<void(CustomerOnScreen&)> act;
    int queries;
    /// The balance of the customer on screen afterwards.
    domain::JsonNumber balance;
};

class RegisterCustomerRefresh : public ::testing::TestWithParam<CustomerRefreshCase> {};

TEST_P(RegisterCustomerRefresh, FollowsTheBackendOnlyForTheCustomerStillShown) {
    CustomerOnScreen desk;
    GetParam().act(desk);
    settle();
    EXPECT_EQ(static_cast<int>(desk.harness.backend.searchQueries.size()), GetParam().queries);
    ASSERT_TRUE(desk.harness.state().customer);
    EXPECT_EQ(desk.harness.state().customer->balance, GetParam().balance);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegisterCustomerRefresh,
    ::testing::Values(CustomerRefreshCase{"OnFocus",
                                          [](CustomerOnScreen& desk) { desk.harness.focus.gain(); },
                                          1, 99},
                      CustomerRefreshCase{"SkippedUnderTheLock",
                                          [](CustomerOnScreen& desk) {
                                              desk.harness.controller->setActionLock(true);
                                              desk.harness.focus.gain();
                                              desk.harness.scheduler.advance(15s);
                                          },
                                          0, 10},
                      CustomerRefreshCase{"DroppedWhenAnotherWasChosen",
                                          [](CustomerOnScreen& desk) {
                                              const Gate held = closedGate();
                                              desk.harness.backend.searchGates.push_back(held);
                                              desk.harness.focus.gain();
                                              settle();
                                              domain::Customer other = desk.refreshed;
                                              other.id = "c-2";
                                              other.code = "VT-BBBBBB";
                                              other.balance = 5;
                                              desk.harness.controller->entries().selectCustomer(
                                                  other);
                                              open(held);
                                          },
                                          1, 5}),
    [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// Derived values

TEST(RegisterDerived, CanInstallOnlyWithNothingOpenAndNothingUnsent) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    harness.start();
    RegisterController& controller = *harness.controller;
    EXPECT_TRUE(controller.canInstall());
    controller.entries().beginBusy();
    EXPECT_FALSE(controller.canInstall());
    controller.entries().endBusy();
    controller.setActionLock(true);
    EXPECT_FALSE(controller.canInstall());
    controller.setActionLock(false);
    controller.openOfferPanel();
    EXPECT_FALSE(controller.canInstall());
}

struct StatusCase {
    const char* name;
    bool demo;
    Credentials credentials;
    bool online;
    Verification verification;
    ConnectionStatus status;
    Tone tone;
};

class RegisterStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(RegisterStatus, FirstMatchingRuleWins) {
    RegisterState state;
    state.demoMode = GetParam().demo;
    state.credentials = GetParam().credentials;
    state.online = GetParam().online;
    state.verification = GetParam().verification;
    EXPECT_EQ(connectionStatus(state), GetParam().status);
    EXPECT_EQ(connectionTone(connectionStatus(state)), GetParam().tone);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterStatus,
    ::testing::Values(
        StatusCase{"Demo", true, CredentialsAbsent{}, false, Verification::Failed,
                   ConnectionStatus::Demo, Tone::Neutral},
        StatusCase{"Loading", false, CredentialsLoading{}, true, Verification::Connected,
                   ConnectionStatus::Checking, Tone::Warning},
        StatusCase{"Absent", false, CredentialsAbsent{}, true, Verification::Connected,
                   ConnectionStatus::Unpaired, Tone::Warning},
        StatusCase{"Connected", false, pairedRegister(), true, Verification::Connected,
                   ConnectionStatus::Connected, Tone::Connected},
        StatusCase{"Failed", false, pairedRegister(), true, Verification::Failed,
                   ConnectionStatus::ConnectionError, Tone::Error},
        StatusCase{"Idle", false, pairedRegister(), true, Verification::Idle,
                   ConnectionStatus::Checking, Tone::Warning},
        StatusCase{"Offline", false, pairedRegister(), false, Verification::Connected,
                   ConnectionStatus::PairedOffline, Tone::Warning}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(RegisterDerived, TheStripWithoutALabelOffersPairAgain) {
    RegisterState state;
    auto unlabelled = pairedRegister();
    unlabelled.deviceLabel.clear();
    state.credentials = unlabelled;
    state.verification = Verification::Failed;
    const ConnectionTexts failed = connectionTexts(state);
    EXPECT_EQ(failed.title, en(TextKey::connectionError));
    EXPECT_EQ(failed.subtitle, en(TextKey::pairAgain));
    state.verification = Verification::Connected;
    EXPECT_EQ(connectionTexts(state).subtitle, QString("Merchant connected · Register —"));
}

TEST(RegisterDerived, ErrorStyleFollowsTheCurrentLocalesTexts) {
    RegisterHarness harness;
    harness.start();
    harness.controller->setMessage(TextKey::storageFailed);
    EXPECT_TRUE(harness.controller->messageIsError());
    harness.controller->toggleLocale();
    // The English text stays on screen; it is not an Arabic error text.
    EXPECT_FALSE(harness.controller->messageIsError());
    harness.controller->setMessage(TextKey::pairError);
    EXPECT_TRUE(harness.controller->messageIsError());
    harness.controller->setMessage(TextKey::chooseCustomer);
    EXPECT_FALSE(harness.controller->messageIsError());
}

TEST(RegisterWindow, SwitchingTellsTheHostAndAFailureIsIgnored) {
    RegisterHarness harness;
    harness.start();
    harness.host.failures["set_revodivi_window_state"] = 1;
    QCoro::waitFor(harness.controller->host().setWindowState(WindowState::HiddenLeft));
    EXPECT_EQ(harness.state().windowState, WindowState::HiddenLeft);
    QCoro::waitFor(harness.controller->host().setWindowState(WindowState::Compact));
    ASSERT_EQ(harness.host.count("set_revodivi_window_state"), 2);
    EXPECT_EQ(harness.host.calls.back().second.at("windowState"), "compact");
}

// ---------------------------------------------------------------------------
// Faults between flows

using Promise = std::shared_ptr<QPromise<void>>;

TEST(RegisterUnpair, ACatalogueAnswerLandingDuringTheClearNeverStoresTheCredentialsAgain) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    const Gate answer = closedGate();
    harness.backend.bootstrapGates.push_back(answer);
    harness.backend.bootstrapAnswer = corner("Corner Shop & Bakery");
    harness.start();
    const Promise clearing = closedGate();
    harness.host.holds["clear_device_credentials"].push_back(clearing);

    QCoro::Task<> unpairing = harness.controller->pairing().unpair();
    settle();
    ASSERT_EQ(harness.host.count("clear_device_credentials"), 1);
    open(answer); // the renamed merchant arrives while the clear is on its way
    settle();
    open(clearing);
    settle();

    EXPECT_EQ(harness.host.credentials, std::nullopt);
    EXPECT_EQ(harness.host.count("save_device_credentials"), 0);
    EXPECT_EQ(harness.controller->connectionStatus(), ConnectionStatus::Unpaired);
}

TEST(RegisterCatalogue, ARenamedMerchantIsStoredOnceNotAtEveryRefresh) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    harness.backend.bootstrapAnswer = corner("Corner Shop & Bakery");
    harness.start();
    harness.controller->toggleLocale();
    settle();
    harness.controller->toggleLocale();
    settle();
    EXPECT_EQ(harness.backend.bootstrapCalls, 3);
    EXPECT_EQ(harness.host.count("save_device_credentials"), 1);
}

TEST(RegisterCatalogue, AFailedRefreshIsRetriedOnItsOwnWaitingLongerEachTime) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    harness.backend.bootstrapAnswer =
        std::unexpected(backend::BackendError{.code = "", .message = "connection refused"});
    harness.start();
    ASSERT_EQ(harness.controller->connectionStatus(), ConnectionStatus::ConnectionError);
    ASSERT_EQ(harness.backend.bootstrapCalls, 1);
    harness.controller->clearMessage();

    harness.scheduler.advance(5s);
    settle();
    EXPECT_EQ(harness.backend.bootstrapCalls, 2);
    EXPECT_EQ(harness.state().message, std::nullopt); // a retry says nothing new
    harness.scheduler.advance(5s);
    settle();
    EXPECT_EQ(harness.backend.bootstrapCalls, 2); // the next wait is longer
    harness.scheduler.advance(5s);
    settle();
    EXPECT_EQ(harness.backend.bootstrapCalls, 3);

    // The gateway is back: the register is verified without anyone acting.
    harness.backend.bootstrapAnswer = corner();
    harness.scheduler.advance(20s);
    settle();
    EXPECT_EQ(harness.controller->connectionStatus(), ConnectionStatus::Connected);
    const int calls = harness.backend.bootstrapCalls;
    harness.scheduler.advance(300s);
    settle();
    EXPECT_EQ(harness.backend.bootstrapCalls, calls);
}

TEST(RegisterPairing, APastedCodeIsNormalisedBeforeItIsCut) {
    RegisterHarness harness;
    harness.start();
    harness.controller->pairing().setPairCode(QStringLiteral(" abcd - ef12 -\t3456 \u202e"));
    EXPECT_EQ(harness.state().pairCode, QStringLiteral("ABCD-EF12-3456"));
    EXPECT_TRUE(harness.controller->canPair());
    harness.controller->pairing().setPairCode(QStringLiteral("AB\aCD\x1b-EF12"));
    EXPECT_EQ(harness.state().pairCode, QStringLiteral("ABCD-EF12"));
}

TEST(RegisterPairing, AnotherMerchantsHistoryAndResultsAreForgotten) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    harness.backend.historyPages.push_back(std::vector<backend::SaleHistoryRow>{
        {.id = "s-1", .created_at = "2026-12-15T10:00:00.000Z", .currency = "ILS"}});
    harness.start();
    QCoro::waitFor(harness.controller->history().load(false));
    ASSERT_EQ(harness.state().historySales.size(), 1U);
    harness.controller->history().chooseReversal(harness.state().historySales.front());
    // A second page is on its way when the register is unpaired.
    const Gate page = closedGate();
    harness.backend.historyGates.push_back(page);
    harness.backend.historyPages.push_back(std::vector<backend::SaleHistoryRow>{
        {.id = "s-2", .created_at = "2026-12-14T10:00:00.000Z", .currency = "ILS"}});
    QCoro::Task<> loading = harness.controller->history().load(false);
    settle();

    QCoro::waitFor(harness.controller->pairing().unpair());
    open(page);
    settle();
    EXPECT_TRUE(harness.state().historySales.empty());
    EXPECT_FALSE(harness.state().historyOpen);
    EXPECT_FALSE(harness.state().historyLoading);
    EXPECT_FALSE(harness.state().historyHasMore);
    EXPECT_EQ(harness.state().reversalTarget, std::nullopt);
    EXPECT_TRUE(harness.state().candidates.empty());
}

TEST(RegisterLoops, ALoopStartedDuringARunGetsItsOwnFirstRunWhenThatEnds) {
    RegisterHarness harness;
    harness.storeCredentials(pairedRegister());
    harness.host.documents["queue"] = oneSavedSale();
    const Gate held = closedGate();
    harness.saleBackend.checkGates.push_back(held);
    harness.saleBackend.failingChecks = 1; // the first run leaves the sale queued
    harness.start();
    ASSERT_EQ(harness.saleBackend.checks, 1);
    // The loop starts again (the language changes) while the run is held.
    harness.controller->toggleLocale();
    settle();
    open(held);
    settle();
    EXPECT_EQ(harness.saleBackend.checks, 2);
    EXPECT_EQ(harness.saleBackend.sends, 1);
    EXPECT_EQ(harness.state().queueCount, 0);
}

} // namespace
} // namespace revodivi::ui::testing

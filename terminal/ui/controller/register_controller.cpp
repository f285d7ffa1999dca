#include "terminal/ui/controller/register_controller.h"

#include "core/detached_task.h"
#include "core/scheduler.h"
#include "terminal/platform/reachability.h"
#include "terminal/platform/window_focus.h"
#include "terminal/state/catalogue_cache.h"
#include "terminal/state/credential_access.h"
#include "terminal/state/draft_store.h"
#include "terminal/state/host_bridge.h"
#include "terminal/state/offer_attempt_store.h"
#include "terminal/state/sale_queue.h"
#include "terminal/ui/controller/cashier_text.h"
#include "terminal/ui/controller/demo_data.h"
#include "terminal/ui/controller/input_limits.h"
#include "terminal/ui/controller/locale_store.h"
#include "terminal/ui/controller/offer_checkout_panel.h"
#include "terminal/ui/controller/register_backend.h"
#include "terminal/ui/controller/register_batch.h"
#include "terminal/ui/controller/scanner_input_controller.h"
#include "terminal/ui/text/register_texts.h"

#include <algorithm>

namespace revodivi::ui {

namespace {

using namespace std::chrono_literals;

constexpr auto kLoopPeriod = 15000ms;
/// A catalogue refresh that failed is tried again on its own, waiting
/// longer each time, so a short outage at start does not stop sales.
constexpr auto kFirstCatalogueRetry = 5000ms;
constexpr auto kLongestCatalogueRetry = 120000ms;
constexpr qsizetype kPairCodeCharacters = 12;

/// Field changes that the draft autosave follows.
constexpr RegisterFields kDraftFields =
    RegisterFields(RegisterField::credentials) | RegisterField::demoMode | RegisterField::restored |
    RegisterField::basket | RegisterField::customer | RegisterField::discountInput |
    RegisterField::useReserved | RegisterField::manualItem | RegisterField::lookup |
    RegisterField::offerCode | RegisterField::saleKey | RegisterField::locale;

/// Field changes that start the catalogue refresh and restart the flush loop.
constexpr RegisterFields kConnectionFields = RegisterFields(RegisterField::credentials) |
                                             RegisterField::demoMode | RegisterField::online |
                                             RegisterField::locale;

/// The same paired register: what a stored record or a request was made for.
bool sameRegister(const backend::DeviceCredentials& a, const backend::DeviceCredentials& b) {
    return a.deviceId == b.deviceId && a.deviceToken == b.deviceToken &&
           a.merchantId == b.merchantId;
}

} // namespace

std::string_view windowStateWord(WindowState state) {
    switch (state) {
    case WindowState::Expanded:
        return "expanded";
    case WindowState::Compact:
        return "compact";
    case WindowState::HiddenLeft:
        return "hidden-left";
    case WindowState::HiddenRight:
        return "hidden-right";
    }
    return "expanded";
}

ScannerStatus scannerStatusFromWord(std::string_view word) {
    if (word == "ready")
        return ScannerStatus::Ready;
    if (word == "permission_required")
        return ScannerStatus::PermissionRequired;
    if (word == "restart_required")
        return ScannerStatus::RestartRequired;
    return ScannerStatus::Unavailable;
}

RegisterController::RegisterController(RegisterServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_flushTimer(m_services.scheduler)
    , m_customerTimer(m_services.scheduler) {
    m_state.online = m_services.reachability.isOnline();
    m_catalogueRetryDelay = kFirstCatalogueRetry;
    m_state.scannerStatus = hostPresent() ? ScannerStatus::Checking : ScannerStatus::Ready;
    m_scanner = std::make_unique<ScannerInputController>(
        ScannerInputController::Sources{.host = m_services.host,
                                        .events = m_services.events,
                                        .keys = m_services.keys,
                                        .focus = m_services.focus,
                                        .scheduler = m_services.scheduler},
        ScannerInputController::Hooks{
            .dispatch =
                [this](std::string code) {
                    core::launchDetached(dispatchEntry(std::move(code), false));
                },
            .applyStatus = [this](ScannerStatus status) { applyScannerStatus(status); },
            .status = [this] { return m_state.scannerStatus; }});
    connect(&m_services.reachability, &platform::Reachability::onlineChanged, this,
            &RegisterController::setOnline);
    connect(&m_services.focus, &platform::WindowFocus::focusGained, this,
            &RegisterController::onFocusGained);
}

RegisterController::~RegisterController() {
    m_scanner->stop();
}

// ---------------------------------------------------------------------------
// Change notification

void RegisterController::mark(RegisterFields fields) {
    m_pending |= fields;
    if (m_batchDepth == 0)
        endOfBatch();
}

void RegisterController::endOfBatch() {
    // Reactions may change fields again; each round notifies what it changed.
    while (m_pending) {
        const RegisterFields fields = m_pending;
        m_pending = {};
        ++m_batchDepth;
        emit changed(fields);
        react(fields);
        --m_batchDepth;
    }
}

void RegisterController::react(RegisterFields fields) {
    if (fields & RegisterField::locale)
        applyLocale(m_state.locale);
    if (fields & kConnectionFields) {
        core::launchDetached(refreshCatalogue());
        restartFlushLoop();
    }
    if (fields & (RegisterFields(RegisterField::credentials) | RegisterField::online |
                  RegisterField::customer))
        restartCustomerLoop();
    if (fields & kDraftFields)
        core::launchDetached(saveDraft());
    if (fields & (RegisterFields(RegisterField::offerCode) | RegisterField::credentials |
                  RegisterField::catalogue))
        syncOfferPanel();
    if (m_offerPanel)
        m_offerPanel->registerChanged(fields);
}

void RegisterController::applyLocale(Locale locale) {
    // The views set the direction; the choice is stored here.
    m_services.localeStore.write(QString::fromLatin1(localeWord(locale)));
}

// ---------------------------------------------------------------------------
// Derived values

bool RegisterController::saleOpen() const {
    return m_state.offerCode.has_value() || !m_state.basket.empty() || m_state.lookupBusy() ||
           m_state.actionLock || !m_state.manualName.empty() || !m_state.manualPrice.empty();
}

bool RegisterController::canInstall() const {
    return !saleOpen() && !m_state.pairingBusy && !m_state.storageLocked && m_state.restored &&
           !credentialsLoading(m_state.credentials) && m_state.queueCount == 0 &&
           !m_state.historyOpen && !m_state.recoveryOpen && !m_state.historyLoading &&
           !m_state.reversalTarget.has_value();
}

ConnectionStatus RegisterController::connectionStatus() const {
    return ui::connectionStatus(m_state);
}

Tone RegisterController::connectionTone() const {
    return ui::connectionTone(connectionStatus());
}

ConnectionTexts RegisterController::connectionTexts() const {
    return ui::connectionTexts(m_state);
}

bool RegisterController::canUnpair() const {
    return !m_state.offerCode.has_value() && !m_state.actionLock;
}

bool RegisterController::canPair() const {
    if (credentialsLoading(m_state.credentials) || m_state.pairingBusy)
        return false;
    QString characters = m_state.pairCode;
    characters.remove(u'-');
    return characters.size() == kPairCodeCharacters;
}

bool RegisterController::messageIsError() const {
    // Every text of either table that tells of a failure or a refusal, as
    // its row says, so a new failure cannot be missed by a list kept here.
    return m_state.message && isFailureText(m_state.locale, *m_state.message);
}

// ---------------------------------------------------------------------------
// Start-up

void RegisterController::start() {
    {
        Batch batch(*this);
        const std::optional<QString> stored = m_services.localeStore.read();
        m_state.locale = localeFromStored(stored.value_or(QString()).toStdString());
        if (hostPresent() && m_services.appVersion)
            m_state.appVersion = m_services.appVersion();
        // A first start stores "en", and the direction follows the locale.
        mark(RegisterFields(RegisterField::locale) | RegisterField::appVersion);
    }
    core::launchDetached(restoreRegister());
    m_scanner->start();
}

QCoro::Task<> RegisterController::restoreRegister() {
    // 1. Credentials and queue side by side.
    auto credentialsLoad = m_services.credentials.loadCredentials();
    auto queueLoad = m_services.queue.list();
    const auto credentials = co_await std::move(credentialsLoad);
    const auto queue = co_await std::move(queueLoad);

    // 2. The draft, for these credentials only.
    std::optional<state::StoreResult<std::optional<state::RegisterDraft>>> draft;
    if (credentials && queue)
        draft = co_await m_services.drafts.loadDraft(*credentials);
    // A draft whose sale is already queued was taken: the checkout stopped
    // (or the till went down) between queueing it and clearing the draft.
    // It is not offered again.
    if (draft && *draft && **draft && (**draft)->saleKey &&
        state::findQueuedSale(*queue, *(**draft)->saleKey) != nullptr) {
        const auto cleared = co_await m_services.drafts.clearDraft();
        if (cleared)
            **draft = std::nullopt;
        else
            *draft = std::unexpected(cleared.error());
    }

    Batch batch(*this);
    if (!credentials || !queue || !draft || !*draft) {
        // 4. Any failure locks storage for this run.
        m_state.storageLocked = true;
        m_state.credentials = CredentialsAbsent{};
        m_state.message = text(m_state.locale, TextKey::storageFailed);
        mark(RegisterFields(RegisterField::storageLocked) | RegisterField::credentials |
             RegisterField::message);
        co_return;
    }

    // 3. Apply in one step.
    m_state.savedSales = *queue;
    m_state.queueCount = static_cast<int>(queue->size());
    if (*credentials) {
        m_state.credentials = **credentials;
        m_state.merchantName = (*credentials)->merchantName;
    } else {
        m_state.credentials = CredentialsAbsent{};
        m_state.merchantName.reset();
    }
    RegisterFields fields = RegisterFields(RegisterField::savedSales) | RegisterField::credentials |
                            RegisterField::merchantName | RegisterField::restored;
    if (const std::optional<state::RegisterDraft>& restored = **draft) {
        m_state.basket = restored->basket;
        m_state.customer = restored->customer;
        m_state.discountInput = restored->discountInput;
        m_state.useReserved = restored->useReserved;
        m_state.manualName = restored->manualName;
        m_state.manualPrice = restored->manualPrice;
        m_state.lookup = restored->lookup;
        m_state.offerCode = restored->offerCode;
        // Not queued: either the checkout stopped before the queue took it,
        // or the queue has sent it since. The backend is asked once online;
        // until it has answered a checkout records it under the same key, so
        // the backend keeps it once either way.
        m_state.saleKey = restored->saleKey;
        m_restoredSaleUnresolved = restored->saleKey.has_value();
        fields |= RegisterFields(RegisterField::basket) | RegisterField::customer |
                  RegisterField::discountInput | RegisterField::useReserved |
                  RegisterField::manualItem | RegisterField::lookup | RegisterField::offerCode |
                  RegisterField::saleKey;
    }
    m_state.restored = true;
    mark(fields);
}

// ---------------------------------------------------------------------------
// Catalogue

QCoro::Task<> RegisterController::refreshCatalogue() {
    const std::uint64_t run = ++m_catalogueRun; // a newer run drops this one's answer
    const bool retry = std::exchange(m_catalogueRetryRunning, false);
    cancelCatalogueRetry();

    // 1. Demo data.
    if (m_state.demoMode) {
        Batch batch(*this);
        m_state.currency = "USD";
        m_state.products = sampleProducts();
        m_state.rule = sampleRule();
        m_state.verification = Verification::Idle;
        mark(RegisterFields(RegisterField::catalogue) | RegisterField::verification);
        co_return;
    }
    // 2. No credentials, no catalogue.
    const auto* present = presentCredentials(m_state.credentials);
    if (present == nullptr) {
        Batch batch(*this);
        m_state.currency.reset();
        m_state.products.clear();
        m_state.rule = emptyRule();
        m_state.verification = Verification::Idle;
        mark(RegisterFields(RegisterField::catalogue) | RegisterField::verification);
        co_return;
    }
    const backend::DeviceCredentials credentials = *present;

    {
        Batch batch(*this);
        // 3. The cached catalogue first.
        const std::optional<domain::BootstrapData> cached =
            m_services.catalogue.readCatalogueCache(credentials);
        if (cached) {
            m_state.currency = cached->merchant.currency;
            m_state.products = cached->products;
            m_state.rule = cached->rule;
            m_state.merchantActive = cached->merchant.active;
        } else {
            m_state.currency.reset();
            m_state.products.clear();
            m_state.rule = emptyRule();
        }
        mark(RegisterFields(RegisterField::catalogue) | RegisterField::merchantActive |
             RegisterField::verification);

        // 4. Offline: the cache is all there is.
        if (!m_state.online) {
            if (!cached) {
                m_state.message = text(m_state.locale, TextKey::currencyUnavailable);
                mark(RegisterField::message);
            }
            m_state.verification = Verification::Idle;
            co_return;
        }
        // 5. Ask the backend.
        m_state.verification = Verification::Checking;
    }
    const auto answer = co_await m_services.backend.fetchBootstrap(credentials);
    if (run != m_catalogueRun)
        co_return;

    if (!answer) {
        // 7. The cached values stay in force. A retry that fails again says
        // nothing new, so it never covers the message of a sale.
        Batch batch(*this);
        m_state.verification = Verification::Failed;
        mark(RegisterField::verification);
        if (!retry) {
            m_state.message = text(m_state.locale, TextKey::connectionError);
            mark(RegisterField::message);
        }
        scheduleCatalogueRetry();
        co_return;
    }
    m_catalogueRetryDelay = kFirstCatalogueRetry;
    // 6. The fresh catalogue.
    {
        Batch batch(*this);
        m_services.catalogue.writeCatalogueCache(credentials, *answer);
        m_state.currency = answer->merchant.currency;
        m_state.merchantActive = answer->merchant.active;
        m_state.products = answer->products;
        m_state.rule = answer->rule;
        m_state.merchantName = answer->merchant.name;
        m_state.verification = Verification::Connected;
        mark(RegisterFields(RegisterField::catalogue) | RegisterField::merchantActive |
             RegisterField::merchantName | RegisterField::verification);
    }
    // The stored name follows the merchant's. Written only while this run is
    // the latest and no flow holds the lock: an unpairing holds it while it
    // clears the stored credentials, so this write never lands after theirs.
    const auto* current = presentCredentials(m_state.credentials);
    if (run != m_catalogueRun || m_state.actionLock || current == nullptr ||
        !sameRegister(*current, credentials) || current->merchantName == answer->merchant.name)
        co_return;
    backend::DeviceCredentials renamed = *current;
    renamed.merchantName = answer->merchant.name;
    const auto saved = co_await m_services.credentials.saveCredentials(renamed);
    // Kept in memory too, so the next refresh does not write it again; a
    // failure is ignored and tried at the next refresh.
    auto* stillPresent = std::get_if<backend::DeviceCredentials>(&m_state.credentials);
    if (saved && stillPresent != nullptr && sameRegister(*stillPresent, renamed)) {
        stillPresent->merchantName = renamed.merchantName;
        mark(RegisterField::merchantName);
    }
}

void RegisterController::scheduleCatalogueRetry() {
    const auto delay = m_catalogueRetryDelay;
    m_catalogueRetryDelay = std::min(m_catalogueRetryDelay * 2, kLongestCatalogueRetry);
    m_catalogueRetry = m_services.scheduler.schedule(delay, [this] {
        m_catalogueRetry.reset();
        m_catalogueRetryRunning = true;
        core::launchDetached(refreshCatalogue());
    });
}

void RegisterController::cancelCatalogueRetry() {
    if (m_catalogueRetry)
        m_services.scheduler.cancel(*m_catalogueRetry);
    m_catalogueRetry.reset();
}

// ---------------------------------------------------------------------------
// Draft autosave

QCoro::Task<state::StoreResult<void>> RegisterController::saveDraft() {
    // 1. Skipped while unpaired, in demo mode, before the restore, or while a
    // flow holds the lock (that flow clears or saves the draft itself).
    if (presentCredentials(m_state.credentials) == nullptr || m_state.demoMode ||
        !m_state.restored || m_state.actionLock)
        co_return state::StoreResult<void>();
    auto written = co_await saveDraftUnderLock();
    co_return written;
}

QCoro::Task<state::StoreResult<void>> RegisterController::saveDraftUnderLock() {
    const auto* credentials = presentCredentials(m_state.credentials);
    if (credentials == nullptr || m_state.demoMode || !m_state.restored)
        co_return state::StoreResult<void>();

    // 2. Write what is on screen now.
    const state::RegisterDraft draft{.merchantId = credentials->merchantId,
                                     .deviceId = credentials->deviceId,
                                     .basket = m_state.basket,
                                     .customer = m_state.customer,
                                     .discountInput = m_state.discountInput,
                                     .useReserved = m_state.useReserved,
                                     .manualName = m_state.manualName,
                                     .manualPrice = m_state.manualPrice,
                                     .lookup = m_state.lookup,
                                     .offerCode = m_state.offerCode,
                                     .saleKey = m_state.saleKey};
    state::StoreResult<void> written = co_await m_services.drafts.writeDraft(draft);
    // 3. A failure locks storage.
    if (!written)
        lockStorage();
    co_return written;
}

void RegisterController::lockStorage() {
    m_state.storageLocked = true;
    m_state.message = text(m_state.locale, TextKey::storageFailed);
    mark(RegisterFields(RegisterField::storageLocked) | RegisterField::message);
}

// ---------------------------------------------------------------------------
// Saved-sales flush loop

void RegisterController::restartFlushLoop() {
    ++m_flushLoop;
    m_flushTimer.stop();
    m_flushActive =
        presentCredentials(m_state.credentials) != nullptr && m_state.online && !m_state.demoMode;
    if (!m_flushActive)
        return;
    m_flushTimer.start(kLoopPeriod, [this] { core::launchDetached(flushSavedSales()); });
    core::launchDetached(flushSavedSales());
}

QCoro::Task<> RegisterController::flushSavedSales() {
    if (m_flushing || !m_flushActive || m_state.actionLock)
        co_return;
    const auto* present = presentCredentials(m_state.credentials);
    if (present == nullptr)
        co_return;
    const backend::DeviceCredentials credentials = *present;
    const std::uint64_t loop = m_flushLoop;

    m_flushing = true;
    co_await settleRestoredSale(credentials);
    const auto flushed = co_await m_services.queue.flush(credentials);
    if (flushed && loop == m_flushLoop)
        co_await refreshSavedSales();
    m_flushing = false;
    if (!flushed && loop == m_flushLoop) {
        Batch batch(*this);
        lockStorage();
    }
    // The loop was started again while this run went on: the new loop's own
    // first run, skipped because this one was busy, goes now.
    if (loop != m_flushLoop && m_flushActive)
        core::launchDetached(flushSavedSales());
}

QCoro::Task<> RegisterController::settleRestoredSale(backend::DeviceCredentials credentials) {
    if (!m_restoredSaleUnresolved || !m_state.saleKey)
        co_return;
    const std::string key = *m_state.saleKey;
    const auto recorded = co_await m_services.queue.recordedResult(credentials, key);
    // A checkout that began meanwhile has settled it by the same key.
    if (!recorded || m_state.saleKey != key || m_state.actionLock)
        co_return;
    m_restoredSaleUnresolved = false;
    if (!*recorded) {
        // Neither queued nor recorded: the queue never took it (or it was
        // cancelled), so its key is spent for nothing and a checkout takes a
        // fresh one.
        m_state.saleKey.reset();
        mark(RegisterField::saleKey);
        co_return;
    }
    // The backend holds this sale: the customer paid for it before the till
    // went down. It leaves the screen as a completed checkout's does.
    Batch batch(*this);
    const std::optional<domain::Customer> customer = m_state.customer;
    setMessageText(recordedSaleText(m_state.locale, **recorded, customer));
    endSaleOnScreen();
}

QCoro::Task<> RegisterController::refreshSavedSales() {
    const bool listed = co_await relistSavedSales();
    if (!listed) {
        Batch batch(*this);
        lockStorage();
    }
}

QCoro::Task<bool> RegisterController::relistSavedSales() {
    const auto records = co_await m_services.queue.list();
    if (!records)
        co_return false;
    m_state.savedSales = *records;
    m_state.queueCount = static_cast<int>(records->size());
    mark(RegisterField::savedSales);
    co_return true;
}

// ---------------------------------------------------------------------------
// Selected-customer refresh loop

void RegisterController::restartCustomerLoop() {
    const std::string id = m_state.customer ? m_state.customer->id : std::string();
    const std::string code = m_state.customer ? m_state.customer->code : std::string();
    const bool active =
        presentCredentials(m_state.credentials) != nullptr && m_state.online && !id.empty();
    // A refreshed balance replaces the customer without restarting the loop.
    if (active == m_customerLoopActive && id == m_loopCustomerId && code == m_loopCustomerCode)
        return;
    ++m_customerLoop;
    m_customerTimer.stop();
    m_customerLoopActive = active;
    m_loopCustomerId = id;
    m_loopCustomerCode = code;
    if (active)
        m_customerTimer.start(kLoopPeriod,
                              [this] { core::launchDetached(refreshSelectedCustomer()); });
}

QCoro::Task<> RegisterController::refreshSelectedCustomer() {
    if (!m_customerLoopActive || m_refreshingCustomer || m_state.actionLock)
        co_return;
    const auto* present = presentCredentials(m_state.credentials);
    if (present == nullptr || !m_state.customer || m_state.customer->id.empty())
        co_return;
    const backend::DeviceCredentials credentials = *present;
    const std::string id = m_state.customer->id;
    const QString query = QString::fromStdString(m_state.customer->code);
    const std::uint64_t loop = m_customerLoop;

    m_refreshingCustomer = true;
    const auto rows = co_await m_services.backend.searchCustomers(credentials, query, std::nullopt);
    m_refreshingCustomer = false;
    // Errors are ignored; a customer chosen meanwhile is left alone.
    if (!rows || loop != m_customerLoop || !m_state.customer || m_state.customer->id != id)
        co_return;
    const auto row = std::ranges::find(*rows, id, &domain::Customer::id);
    if (row == rows->end())
        co_return;
    Batch batch(*this);
    m_state.customer = *row;
    mark(RegisterField::customer);
}

void RegisterController::onFocusGained() {
    if (m_flushActive)
        core::launchDetached(flushSavedSales());
    if (m_customerLoopActive)
        core::launchDetached(refreshSelectedCustomer());
}

// ---------------------------------------------------------------------------
// Look-ups in flight and the action lock

void RegisterController::beginBusy() {
    ++m_state.busyCount;
    mark(RegisterField::lookupBusy);
}

void RegisterController::endBusy() {
    m_state.busyCount = std::max(0, m_state.busyCount - 1);
    mark(RegisterField::lookupBusy);
}

bool RegisterController::tryBeginOfferConfirm() {
    if (m_state.busyCount > 0)
        return false;
    setActionLock(true);
    return true;
}

void RegisterController::setActionLock(bool held) {
    if (m_state.actionLock == held)
        return;
    m_state.actionLock = held;
    mark(RegisterField::actionLock);
}

void RegisterController::openOfferPanel() {
    if (m_state.actionLock)
        return;
    Batch batch(*this);
    m_state.offerCode = std::string();
    m_state.lookup.clear();
    m_state.message.reset();
    m_state.discountInput.clear();
    m_state.useReserved = false;
    mark(RegisterFields(RegisterField::offerCode) | RegisterField::lookup | RegisterField::message |
         RegisterField::discountInput | RegisterField::useReserved);
}

// ---------------------------------------------------------------------------
// Pairing and unpairing

QCoro::Task<> RegisterController::pairRevodivi() {
    if (m_state.actionLock)
        co_return;
    // 1. Pairing needs the native host's secure storage.
    if (m_state.storageLocked || !hostPresent()) {
        setMessage(TextKey::nativeRequired);
        co_return;
    }
    // 2. Take the lock.
    {
        Batch batch(*this);
        m_state.actionLock = true;
        m_state.pairingBusy = true;
        m_state.message.reset();
        mark(RegisterFields(RegisterField::actionLock) | RegisterField::pairingBusy |
             RegisterField::message);
    }
    // 3. The code exactly as held, upper case and dashes included.
    const auto paired = co_await m_services.backend.pairDevice(m_state.pairCode);
    // 4. Saved before anything changes on screen.
    bool saved = false;
    if (paired) {
        const auto stored = co_await m_services.credentials.saveCredentials(*paired);
        saved = stored.has_value();
    }

    Batch batch(*this);
    if (saved) {
        m_state.demoMode = false;
        m_state.merchantName.reset();
        m_state.verification = Verification::Checking;
        m_state.credentials = *paired;
        clearOpenSale();
        forgetMerchant();
        m_state.pairCode.clear();
        m_state.offerCode.reset();
        mark(RegisterFields(RegisterField::demoMode) | RegisterField::merchantName |
             RegisterField::verification | RegisterField::credentials | RegisterField::pairCode |
             RegisterField::offerCode);
    } else {
        // 5. Nothing else changes.
        m_state.message = text(m_state.locale, TextKey::pairError);
        mark(RegisterField::message);
    }
    // 6. The lock goes with the field changes, so the autosave that follows
    // writes the new pairing's empty draft.
    m_state.pairingBusy = false;
    m_state.actionLock = false;
    mark(RegisterFields(RegisterField::pairingBusy) | RegisterField::actionLock);
}

QCoro::Task<> RegisterController::unpairRevodivi() {
    // 1. Not while an offer, another flow or a look-up is running.
    if (m_state.offerCode || m_state.actionLock || m_state.busyCount > 0)
        co_return;
    // 2. Take the lock.
    setActionLock(true);

    // 3. Refuse while anything unsent would be left behind.
    bool refused = m_state.storageLocked;
    bool failed = false;
    if (!refused && presentCredentials(m_state.credentials) != nullptr) {
        const auto attempts = co_await m_services.attempts.loadAttempts();
        failed = !attempts;
        refused = attempts && !attempts->empty();
    }
    if (!refused && !failed) {
        const auto queued = co_await m_services.queue.list();
        failed = !queued;
        refused = queued && !queued->empty();
    }
    // 4. Clear the stored draft, then the stored credentials. A catalogue
    // answer still on its way is dropped first, so its rename cannot write the
    // credentials back after they are cleared.
    if (!refused && !failed) {
        ++m_catalogueRun;
        cancelCatalogueRetry();
        const auto draftCleared = co_await m_services.drafts.clearDraft();
        failed = !draftCleared;
        if (!failed) {
            const auto credentialsCleared = co_await m_services.credentials.clearCredentials();
            failed = !credentialsCleared;
        }
    }

    Batch batch(*this);
    if (refused) {
        m_state.message = text(m_state.locale, TextKey::switchBlocked);
        mark(RegisterField::message);
    } else if (failed) {
        // 6. Still paired: the refresh dropped above runs again.
        m_state.message = text(m_state.locale, TextKey::switchError);
        mark(RegisterField::message);
        core::launchDetached(refreshCatalogue());
    } else {
        // 5. Back to the pairing screen.
        m_state.credentials = CredentialsAbsent{};
        m_state.demoMode = false;
        m_state.merchantName.reset();
        m_state.verification = Verification::Idle;
        m_state.products.clear();
        m_state.rule = emptyRule();
        clearOpenSale();
        forgetMerchant();
        m_state.message.reset();
        mark(RegisterFields(RegisterField::credentials) | RegisterField::demoMode |
             RegisterField::merchantName | RegisterField::verification | RegisterField::catalogue |
             RegisterField::message);
    }
    // 7. Release the lock.
    m_state.actionLock = false;
    mark(RegisterField::actionLock);
}

void RegisterController::clearOpenSale() {
    endSaleOnScreen();
    m_state.manualName.clear();
    m_state.manualPrice.clear();
    m_state.lookup.clear();
    mark(RegisterFields(RegisterField::manualItem) | RegisterField::lookup);
}

void RegisterController::endSaleOnScreen() {
    m_state.basket.clear();
    m_state.customer.reset();
    m_state.discountInput.clear();
    m_state.useReserved = false;
    m_state.saleKey.reset();
    m_restoredSaleUnresolved = false;
    mark(RegisterFields(RegisterField::basket) | RegisterField::customer |
         RegisterField::discountInput | RegisterField::useReserved | RegisterField::saleKey);
}

void RegisterController::forgetMerchant() {
    // What one merchant's register showed is not another's: searches and
    // history pages still on their way are dropped with it.
    ++m_state.lookupToken;
    ++m_historyRun;
    m_state.candidates.clear();
    m_state.hasMoreCandidates = false;
    m_state.lastQuery.clear();
    m_state.historyOpen = false;
    m_state.recoveryOpen = false;
    m_state.historySales.clear();
    m_state.historyHasMore = false;
    m_state.historyLoading = false;
    m_historyReloadWanted = false;
    m_state.reversalTarget.reset();
    m_state.reversalReason.clear();
    m_state.pointsSheetOpen = false;
    mark(RegisterFields(RegisterField::candidates) | RegisterField::history |
         RegisterField::pointsSheet);
}

void RegisterController::enterDemoMode() {
    if (presentCredentials(m_state.credentials) != nullptr || m_state.demoMode)
        return;
    m_state.demoMode = true;
    mark(RegisterField::demoMode);
}

// ---------------------------------------------------------------------------
// Window, locale, message, input

QCoro::Task<> RegisterController::setWindowState(WindowState windowState) {
    if (m_state.windowState != windowState) {
        m_state.windowState = windowState;
        mark(RegisterField::windowState);
    }
    if (!hostPresent())
        co_return;
    std::string command = "set_revodivi_window_state";
    state::Json arguments = state::Json::object();
    arguments["windowState"] = std::string(windowStateWord(windowState));
    // A failure is ignored: the view has already switched.
    (void)co_await m_services.host->invoke(std::move(command), std::move(arguments));
}

QCoro::Task<> RegisterController::startDrag() {
    if (!hostPresent())
        co_return;
    std::string command = "start_revodivi_drag";
    state::Json arguments = state::Json::object();
    (void)co_await m_services.host->invoke(std::move(command), std::move(arguments));
}

void RegisterController::toggleLocale() {
    m_state.locale = m_state.locale == Locale::En ? Locale::Ar : Locale::En;
    mark(RegisterField::locale);
}

void RegisterController::setOnline(bool online) {
    if (m_state.online == online)
        return;
    m_state.online = online;
    mark(RegisterField::online);
}

void RegisterController::clearMessage() {
    if (!m_state.message)
        return;
    m_state.message.reset();
    mark(RegisterField::message);
}

void RegisterController::setMessage(TextKey key) {
    setMessageText(text(m_state.locale, key));
}

void RegisterController::setMessageText(QString text) {
    m_state.message = std::move(text);
    mark(RegisterField::message);
}

void RegisterController::setPairCode(const QString& typed) {
    // Normalised before it is cut, so a pasted code with spaces still fits.
    const QString code = normalisePairCode(typed, kMaxPairCodeInput);
    if (code == m_state.pairCode)
        return;
    m_state.pairCode = code;
    mark(RegisterField::pairCode);
}

} // namespace revodivi::ui

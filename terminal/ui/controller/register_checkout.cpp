// The sale on screen: the basket and its manual items, the points discount,
// and the checkout that queues the sale before sending it.

#include "core/scheduler.h"
#include "terminal/domain/basket.h"
#include "terminal/domain/manual_product.h"
#include "terminal/domain/offer_text.h"
#include "terminal/state/draft_store.h"
#include "terminal/state/offer_attempt_store.h"
#include "terminal/state/queued_sale.h"
#include "terminal/ui/controller/cashier_text.h"
#include "terminal/ui/controller/input_limits.h"
#include "terminal/ui/controller/register_backend.h"
#include "terminal/ui/controller/register_batch.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/text/register_texts.h"

#include <algorithm>

namespace revodivi::ui {

namespace {

std::optional<std::string> textMember(const state::Json* sale, const char* name) {
    if (sale == nullptr || !sale->contains(name) || !sale->at(name).is_string())
        return std::nullopt;
    return sale->at(name).get<std::string>();
}

} // namespace

// ---------------------------------------------------------------------------
// Derived values

SaleFigures RegisterController::figures() const {
    return saleFigures(m_state, m_services.scheduler.wallNow());
}

bool RegisterController::canCheckout() const {
    const SaleFigures sale = figures();
    const bool connectionUnverified =
        !m_state.demoMode && m_state.online && connectionStatus() != ConnectionStatus::Connected;
    return !m_state.actionLock && !m_state.lookupBusy() && !m_state.storageLocked &&
           (m_state.demoMode || m_state.merchantActive) && !sale.discountBlocked &&
           !sale.currencyMismatch && m_state.customer.has_value() && !m_state.basket.empty() &&
           sale.totalValid() && !connectionUnverified;
}

bool RegisterController::canAddManualItem() const {
    return m_state.currency.has_value() && !m_state.actionLock &&
           m_state.basket.size() < domain::kMaxBasketLines;
}

bool RegisterController::canFind() const {
    return !m_state.lookupBusy() && QString::fromStdString(m_state.lookup).trimmed().size() >= 3;
}

bool RegisterController::canEditDiscount() const {
    const auto& customer = m_state.customer;
    return m_state.online && !m_state.useReserved && customer && m_state.currency &&
           !customer->pendingRedemption && customer->currency == *m_state.currency;
}

bool RegisterController::canUseReserved() const {
    const auto& customer = m_state.customer;
    return m_state.online && customer && m_state.currency &&
           customer->currency == *m_state.currency && customer->pendingRedemption &&
           customer->pendingRedemption->currency == *m_state.currency;
}

// ---------------------------------------------------------------------------
// Basket

void RegisterController::addManualItem() {
    // 1.
    if (m_state.actionLock || m_state.basket.size() >= domain::kMaxBasketLines)
        return;
    // 2. Both names are kept, so the line reads right after a language switch.
    const domain::ManualItemFallbackNames fallback{
        .name = text(Locale::En, TextKey::saleItem).toStdString(),
        .nameAr = text(Locale::Ar, TextKey::saleItem).toStdString()};
    const std::optional<std::string_view> currency =
        m_state.currency ? std::optional<std::string_view>(*m_state.currency) : std::nullopt;
    const std::optional<domain::Product> product = domain::buildManualProduct(
        m_state.manualName, m_state.manualPrice, currency, fallback, m_services.uuids);

    Batch batch(*this);
    // 3.
    if (!product) {
        m_state.manualInvalid = true;
        mark(RegisterField::manualItem);
        return;
    }
    // 4.
    m_state.basket = domain::addProduct(m_state.basket, *product);
    m_state.manualName.clear();
    m_state.manualPrice.clear();
    m_state.manualInvalid = false;
    mark(RegisterFields(RegisterField::basket) | RegisterField::manualItem);
    emit manualItemAdded();
}

void RegisterController::setLineQuantity(const std::string& productId, std::int64_t quantity) {
    if (m_state.actionLock)
        return;
    m_state.basket = domain::setLineQuantity(m_state.basket, productId,
                                             static_cast<domain::JsonNumber>(quantity));
    mark(RegisterField::basket);
}

void RegisterController::removeLine(const std::string& productId) {
    if (m_state.actionLock)
        return;
    m_state.basket = domain::removeLine(m_state.basket, productId);
    mark(RegisterField::basket);
}

// Each input is held to what the draft stores, so typing or pasting too much
// never fails the autosave and locks storage.

void RegisterController::setManualPrice(const QString& typed) {
    m_state.manualPrice = capUtf16(cleanCashierText(typed), kMaxAmountInput).toStdString();
    m_state.manualInvalid = false;
    mark(RegisterField::manualItem);
}

void RegisterController::setManualName(const QString& typed) {
    m_state.manualName = capUtf16(cleanCashierText(typed), kMaxManualNameInput).toStdString();
    mark(RegisterField::manualItem);
}

void RegisterController::setDiscountInput(const QString& typed) {
    m_state.discountInput = capUtf16(cleanCashierText(typed), kMaxAmountInput).toStdString();
    mark(RegisterField::discountInput);
}

void RegisterController::setUseReserved(bool use) {
    Batch batch(*this);
    m_state.useReserved = use;
    m_state.discountInput.clear();
    mark(RegisterFields(RegisterField::useReserved) | RegisterField::discountInput);
}

void RegisterController::setPointsSheetOpen(bool open) {
    if (m_state.pointsSheetOpen == open)
        return;
    m_state.pointsSheetOpen = open;
    mark(RegisterField::pointsSheet);
}

// ---------------------------------------------------------------------------
// Checkout

std::optional<TextKey> RegisterController::checkoutRefusal(const SaleFigures& sale) const {
    if (!m_state.customer)
        return TextKey::customerRequired;
    if (sale.redemptionError)
        return sale.redemptionError;
    if (m_state.basket.empty() || !sale.totalValid() || sale.discountBlocked ||
        sale.currencyMismatch)
        return TextKey::invalidSale;
    return std::nullopt;
}

QCoro::Task<> RegisterController::checkout() {
    // 1.
    if (m_state.offerCode || m_state.actionLock || m_state.busyCount > 0)
        co_return;
    const SaleFigures sale = figures();
    // 2. to 4.
    if (const std::optional<TextKey> refusal = checkoutRefusal(sale)) {
        setMessage(*refusal);
        co_return;
    }
    // 5. A demo sale goes nowhere.
    if (m_state.demoMode) {
        Batch batch(*this);
        setMessage(TextKey::demoSale);
        m_state.basket.clear();
        m_state.customer.reset();
        mark(RegisterFields(RegisterField::basket) | RegisterField::customer);
        co_return;
    }
    // 6.
    const auto* present = presentCredentials(m_state.credentials);
    if (present == nullptr || m_state.storageLocked || !m_state.merchantActive ||
        (m_state.online && connectionStatus() != ConnectionStatus::Connected)) {
        setMessage(TextKey::connectionError);
        co_return;
    }
    const backend::DeviceCredentials credentials = *present;
    const bool wasOnline = m_state.online;

    // 7.
    {
        Batch batch(*this);
        setActionLock(true);
        clearMessage();
    }
    bool stored = true;
    // 8. An unresolved offer confirmation comes first.
    const auto attempts = co_await m_services.attempts.loadAttempts();
    if (!attempts) {
        stored = false;
    } else if (!attempts->empty()) {
        setMessageText(text(m_state.locale, domain::OfferText::unresolved));
    } else {
        // 9. Searches still on their way are dropped.
        ++m_state.lookupToken;
        // 10. A redemption is checked against the customer as the backend
        // knows them now.
        std::optional<TextKey> refused;
        if (sale.discountAboveZero())
            refused = co_await refreshBeforeRedemption(credentials);
        if (refused)
            setMessage(*refused);
        else
            stored = co_await recordSale(credentials, figures(), wasOnline);
    }
    // 18.
    if (!stored) {
        Batch batch(*this);
        lockStorage();
    }
    // 19. Released on its own, so the autosave does not follow the changes
    // made under the lock.
    setActionLock(false);
}

QCoro::Task<std::optional<TextKey>>
RegisterController::refreshBeforeRedemption(backend::DeviceCredentials credentials) {
    const domain::Customer selected = *m_state.customer;
    const bool useReserved = m_state.useReserved;
    // 10.1
    const auto rows = co_await m_services.backend.searchCustomers(
        std::move(credentials), QString::fromStdString(selected.code), std::nullopt);
    if (!rows)
        co_return TextKey::discountRefreshError;
    // 10.2
    const auto fresh = std::ranges::find(*rows, selected.id, &domain::Customer::id);
    const auto reservationId = [](const domain::Customer& customer) {
        return customer.pendingRedemption ? std::optional(customer.pendingRedemption->id)
                                          : std::nullopt;
    };
    if (fresh == rows->end() || fresh->currency != m_state.currency ||
        (useReserved && reservationId(*fresh) != reservationId(selected)))
        co_return TextKey::discountRefreshError;
    // 10.3
    {
        Batch batch(*this);
        m_state.customer = *fresh;
        mark(RegisterField::customer);
    }
    // 10.4
    co_return figures().redemptionError;
}

QCoro::Task<bool> RegisterController::recordSale(backend::DeviceCredentials credentials,
                                                 SaleFigures sale, bool wasOnline) {
    const domain::Customer customer = *m_state.customer;
    // 11.
    auto record = state::buildSaleRecord(
        m_state.basket, customer.code, m_state.currency.value_or(std::string()),
        std::chrono::time_point_cast<std::chrono::milliseconds>(m_services.scheduler.wallNow()),
        m_services.uuids);
    if (!record) {
        setMessage(TextKey::invalidSale);
        co_return true;
    }
    if (!customer.id.empty())
        record->customerId = customer.id;
    record->discountMinor = static_cast<std::int64_t>(sale.discount);
    if (m_state.useReserved && customer.pendingRedemption)
        record->redemptionId = customer.pendingRedemption->id;
    // Stamped as the queue stores it, so the sale sent is the sale stored.
    record->merchantId = credentials.merchantId;
    record->deviceId = credentials.deviceId;
    // A sale restored with a key may have been recorded already: the same key
    // lets the backend answer that recording instead of making a second one.
    if (m_state.saleKey)
        record->idempotencyKey = *m_state.saleKey;
    const std::string key = record->idempotencyKey;
    const state::Json saleJson = *record;

    // The draft learns its key before the queue takes the sale, so after a
    // crash or a failed clear a restart finds it queued and drops it.
    if (!m_state.saleKey) {
        m_state.saleKey = key;
        mark(RegisterField::saleKey);
    }
    const auto keyed = co_await saveDraftUnderLock();
    if (!keyed)
        co_return false;

    // 12. Written down before anything is sent.
    const auto enqueued = co_await m_services.queue.enqueue(saleJson, credentials);
    if (!enqueued)
        co_return false;
    const auto cleared = co_await m_services.drafts.clearDraft();
    if (!cleared)
        co_return false;

    // 13. and 14.
    std::optional<state::SaleResult> result;
    const state::Json* saved = nullptr;
    state::QueueDocument queue;
    if (wasOnline) {
        const auto processed = co_await m_services.queue.process(credentials, saleJson, true);
        if (!processed)
            co_return false;
        result = *processed;
    }
    if (!result) {
        auto listed = co_await m_services.queue.list();
        if (!listed)
            co_return false;
        queue = std::move(*listed);
        saved = state::findQueuedSale(queue, key);
    }

    {
        Batch batch(*this);
        // 15.
        const bool redemption = sale.discountAboveZero();
        if (result)
            setMessageText(recordedSaleText(m_state.locale, *result, customer));
        else if (redemption)
            setMessage(reviewReasonText(textMember(saved, "reviewReason")));
        else if (textMember(saved, "status") == "needs_review")
            setMessage(TextKey::needsReview);
        else
            setMessage(TextKey::saleQueued);
        // 16. An unconfirmed redemption stays in view.
        if (!result && redemption) {
            m_state.historyOpen = false;
            m_state.recoveryOpen = true;
            mark(RegisterField::history);
        }
        // 17.
        endSaleOnScreen();
    }
    co_await refreshSavedSales();
    co_return !m_state.storageLocked;
}

} // namespace revodivi::ui

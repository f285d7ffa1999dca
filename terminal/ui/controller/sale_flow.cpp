#include "terminal/ui/controller/sale_flow.h"

#include "core/scheduler.h"
#include "terminal/domain/basket.h"
#include "terminal/domain/manual_product.h"
#include "terminal/domain/offer_text.h"
#include "terminal/state/draft_store.h"
#include "terminal/state/offer_attempt_store.h"
#include "terminal/state/queued_sale.h"
#include "terminal/state/saved_sale.h"
#include "terminal/ui/controller/cashier_text.h"
#include "terminal/ui/controller/connection_status.h"
#include "terminal/ui/controller/input_limits.h"
#include "terminal/ui/controller/register_backend.h"
#include "terminal/ui/controller/register_loops.h"
#include "terminal/ui/controller/register_services.h"
#include "terminal/ui/controller/register_storage.h"
#include "terminal/ui/controller/register_writer.h"
#include "terminal/ui/text/register_texts.h"

#include <algorithm>

namespace revodivi::ui {

SaleFlow::SaleFlow(RegisterWriter& writer, const RegisterServices& services,
                   RegisterStorage& storage, RegisterLoops& loops, ManualItemAdded manualItemAdded)
    : m_writer(writer)
    , m_services(services)
    , m_storage(storage)
    , m_loops(loops)
    , m_manualItemAdded(std::move(manualItemAdded)) {}

SaleFigures SaleFlow::figures() const {
    return saleFigures(m_writer.state(), m_services.scheduler.wallNow());
}

void SaleFlow::setManualPrice(const QString& typed) {
    RegisterState& fields = m_writer.fields();
    fields.manualPrice = capUtf16(cleanCashierText(typed), kMaxAmountInput).toStdString();
    fields.manualInvalid = false;
    m_writer.mark(RegisterField::manualItem);
}

void SaleFlow::setManualName(const QString& typed) {
    m_writer.fields().manualName =
        capUtf16(cleanCashierText(typed), kMaxManualNameInput).toStdString();
    m_writer.mark(RegisterField::manualItem);
}

void SaleFlow::addManualItem() {
    const RegisterState& state = m_writer.state();
    if (state.actionLock || state.basket.size() >= domain::kMaxBasketLines)
        return;
    // Both names are kept, so the line reads right after a language switch.
    const domain::ManualItemFallbackNames fallback{
        .name = text(Locale::En, TextKey::saleItem).toStdString(),
        .nameAr = text(Locale::Ar, TextKey::saleItem).toStdString()};
    const std::optional<std::string_view> currency =
        state.currency ? std::optional<std::string_view>(*state.currency) : std::nullopt;
    const std::optional<domain::Product> product = domain::buildManualProduct(
        state.manualName, state.manualPrice, currency, fallback, m_services.uuids);

    RegisterWriter::Batch batch(m_writer);
    RegisterState& fields = m_writer.fields();
    if (!product) {
        fields.manualInvalid = true;
        m_writer.mark(RegisterField::manualItem);
        return;
    }
    fields.basket = domain::addProduct(fields.basket, *product);
    fields.manualName.clear();
    fields.manualPrice.clear();
    fields.manualInvalid = false;
    m_writer.mark(RegisterFields(RegisterField::basket) | RegisterField::manualItem);
    m_manualItemAdded();
}

void SaleFlow::setLineQuantity(const std::string& productId, std::int64_t quantity) {
    RegisterState& fields = m_writer.fields();
    if (fields.actionLock)
        return;
    fields.basket = domain::setLineQuantity(fields.basket, productId,
                                            static_cast<domain::JsonNumber>(quantity));
    m_writer.mark(RegisterField::basket);
}

void SaleFlow::removeLine(const std::string& productId) {
    RegisterState& fields = m_writer.fields();
    if (fields.actionLock)
        return;
    fields.basket = domain::removeLine(fields.basket, productId);
    m_writer.mark(RegisterField::basket);
}

void SaleFlow::setDiscountInput(const QString& typed) {
    m_writer.fields().discountInput =
        capUtf16(cleanCashierText(typed), kMaxAmountInput).toStdString();
    m_writer.mark(RegisterField::discountInput);
}

void SaleFlow::setUseReserved(bool use) {
    RegisterState& fields = m_writer.fields();
    fields.useReserved = use;
    fields.discountInput.clear();
    m_writer.mark(RegisterFields(RegisterField::useReserved) | RegisterField::discountInput);
}

std::optional<TextKey> SaleFlow::refusal(const SaleFigures& sale) const {
    const RegisterState& state = m_writer.state();
    if (!state.customer)
        return TextKey::customerRequired;
    if (sale.redemptionError)
        return sale.redemptionError;
    if (state.basket.empty() || !sale.totalValid() || sale.discountBlocked || sale.currencyMismatch)
        return TextKey::invalidSale;
    return std::nullopt;
}

QCoro::Task<> SaleFlow::checkout() {
    const RegisterState& state = m_writer.state();
    if (state.offerCode || state.actionLock || state.busyCount > 0)
        co_return;
    const SaleFigures sale = figures();
    if (const std::optional<TextKey> refused = refusal(sale)) {
        m_writer.setMessage(*refused);
        co_return;
    }
    // A demo sale goes nowhere.
    if (state.demoMode) {
        RegisterWriter::Batch batch(m_writer);
        m_writer.setMessage(TextKey::demoSale);
        RegisterState& fields = m_writer.fields();
        fields.basket.clear();
        fields.customer.reset();
        m_writer.mark(RegisterFields(RegisterField::basket) | RegisterField::customer);
        co_return;
    }
    const auto* present = presentCredentials(state.credentials);
    if (present == nullptr || state.storageLocked || !state.merchantActive ||
        (state.online && connectionStatus(state) != ConnectionStatus::Connected)) {
        m_writer.setMessage(TextKey::connectionError);
        co_return;
    }
    const backend::DeviceCredentials credentials = *present;
    const bool wasOnline = state.online;

    {
        RegisterWriter::Batch batch(m_writer);
        m_writer.setActionLock(true);
        m_writer.clearMessage();
    }
    bool stored = true;
    // An unresolved offer confirmation comes first.
    const auto attempts = co_await m_services.attempts.loadAttempts();
    if (!attempts) {
        stored = false;
    } else if (!attempts->empty()) {
        m_writer.setMessageText(text(state.locale, domain::OfferText::unresolved));
    } else {
        // Searches still on their way are dropped.
        ++m_writer.fields().lookupToken;
        // A redemption is checked against the customer as the backend knows
        // them now.
        std::optional<TextKey> refused;
        if (sale.discountAboveZero())
            refused = co_await refreshBeforeRedemption(credentials);
        if (refused)
            m_writer.setMessage(*refused);
        else
            stored = co_await recordSale(credentials, figures(), wasOnline);
    }
    if (!stored)
        m_writer.lockStorage();
    // Released on its own, so the autosave does not follow the changes made
    // under the lock.
    m_writer.setActionLock(false);
}

QCoro::Task<std::optional<TextKey>>
SaleFlow::refreshBeforeRedemption(backend::DeviceCredentials credentials) {
    const RegisterState& state = m_writer.state();
    const domain::Customer selected = *state.customer;
    const bool useReserved = state.useReserved;
    const auto rows = co_await m_services.backend.searchCustomers(
        std::move(credentials), QString::fromStdString(selected.code), std::nullopt);
    if (!rows)
        co_return TextKey::discountRefreshError;
    const auto fresh = std::ranges::find(*rows, selected.id, &domain::Customer::id);
    const auto reservationId = [](const domain::Customer& customer) {
        return customer.pendingRedemption ? std::optional(customer.pendingRedemption->id)
                                          : std::nullopt;
    };
    if (fresh == rows->end() || fresh->currency != state.currency ||
        (useReserved && reservationId(*fresh) != reservationId(selected)))
        co_return TextKey::discountRefreshError;
    m_writer.fields().customer = *fresh;
    m_writer.mark(RegisterField::customer);
    co_return figures().redemptionError;
}

QCoro::Task<bool> SaleFlow::recordSale(backend::DeviceCredentials credentials, SaleFigures sale,
                                       bool wasOnline) {
    const RegisterState& state = m_writer.state();
    const domain::Customer customer = *state.customer;
    auto record = state::buildSaleRecord(
        state.basket, customer.code, state.currency.value_or(std::string()),
        std::chrono::time_point_cast<std::chrono::milliseconds>(m_services.scheduler.wallNow()),
        m_services.uuids);
    if (!record) {
        m_writer.setMessage(TextKey::invalidSale);
        co_return true;
    }
    if (!customer.id.empty())
        record->customerId = customer.id;
    record->discountMinor = static_cast<std::int64_t>(sale.discount);
    if (state.useReserved && customer.pendingRedemption)
        record->redemptionId = customer.pendingRedemption->id;
    // Stamped as the queue stores it, so the sale sent is the sale stored.
    record->merchantId = credentials.merchantId;
    record->deviceId = credentials.deviceId;
    // A sale restored with a key may have been recorded already: the same key
    // lets the backend answer that recording instead of making a second one.
    if (state.saleKey)
        record->idempotencyKey = *state.saleKey;
    const std::string key = record->idempotencyKey;
    const state::Json saleJson = *record;

    // The draft learns its key before the queue takes the sale, so after a
    // crash or a failed clear a restart finds it queued and drops it.
    if (!state.saleKey) {
        m_writer.fields().saleKey = key;
        m_writer.mark(RegisterField::saleKey);
    }
    const auto keyed = co_await m_storage.saveDraftUnderLock();
    if (!keyed)
        co_return false;

    // Written down before anything is sent.
    const auto enqueued = co_await m_services.queue.enqueue(saleJson, credentials);
    if (!enqueued)
        co_return false;
    const auto cleared = co_await m_services.drafts.clearDraft();
    if (!cleared)
        co_return false;

    std::optional<state::SaleResult> result;
    std::optional<state::SavedSale> saved;
    if (wasOnline) {
        const auto processed = co_await m_services.queue.process(credentials, saleJson, true);
        if (!processed)
            co_return false;
        result = *processed;
    }
    if (!result) {
        const auto listed = co_await m_services.queue.list();
        if (!listed)
            co_return false;
        if (const state::Json* stored = state::findQueuedSale(*listed, key))
            saved = state::readSavedSale(*stored);
    }

    {
        RegisterWriter::Batch batch(m_writer);
        const bool redemption = sale.discountAboveZero();
        if (result)
            m_writer.setMessageText(recordedSaleText(state.locale, *result, customer));
        else if (redemption)
            m_writer.setMessage(reviewReasonText(saved ? saved->reviewReason : std::nullopt));
        else if (saved && saved->needsReview)
            m_writer.setMessage(TextKey::needsReview);
        else
            m_writer.setMessage(TextKey::saleQueued);
        // An unconfirmed redemption stays in view.
        if (!result && redemption) {
            RegisterState& fields = m_writer.fields();
            fields.historyOpen = false;
            fields.recoveryOpen = true;
            m_writer.mark(RegisterField::history);
        }
        m_writer.endSaleOnScreen();
    }
    co_await m_loops.refreshSavedSales();
    co_return !state.storageLocked;
}

} // namespace revodivi::ui

#include "terminal/ui/controller/register_storage.h"

#include "terminal/state/credential_access.h"
#include "terminal/state/draft_store.h"
#include "terminal/ui/controller/register_services.h"
#include "terminal/ui/controller/register_writer.h"
#include "terminal/ui/text/register_texts.h"

namespace revodivi::ui {

RegisterStorage::RegisterStorage(RegisterWriter& writer, const RegisterServices& services)
    : m_writer(writer)
    , m_services(services) {}

QCoro::Task<> RegisterStorage::restore() {
    // Credentials and queue side by side; then the draft, for these
    // credentials only.
    auto credentialsLoad = m_services.credentials.loadCredentials();
    auto queueLoad = m_services.queue.list();
    const auto credentials = co_await std::move(credentialsLoad);
    const auto queue = co_await std::move(queueLoad);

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

    RegisterWriter::Batch batch(m_writer);
    RegisterState& fields = m_writer.fields();
    if (!credentials || !queue || !draft || !*draft) {
        // Nothing is stored for the rest of this run, so nothing stored is
        // overwritten by a register that could not read it.
        fields.storageLocked = true;
        fields.credentials = CredentialsAbsent{};
        fields.message = text(fields.locale, TextKey::storageFailed);
        m_writer.mark(RegisterFields(RegisterField::storageLocked) | RegisterField::credentials |
                      RegisterField::message);
        co_return;
    }

    // Shown in one step, so no view or reaction sees half a register.
    fields.savedSales = state::readSavedSales(*queue);
    fields.queueCount = static_cast<int>(queue->size());
    if (*credentials) {
        fields.credentials = **credentials;
        fields.merchantName = (*credentials)->merchantName;
    } else {
        fields.credentials = CredentialsAbsent{};
        fields.merchantName.reset();
    }
    RegisterFields changed = RegisterFields(RegisterField::savedSales) |
                             RegisterField::credentials | RegisterField::merchantName |
                             RegisterField::restored;
    if (const std::optional<state::RegisterDraft>& restored = **draft) {
        fields.basket = restored->basket;
        fields.customer = restored->customer;
        fields.discountInput = restored->discountInput;
        fields.useReserved = restored->useReserved;
        fields.manualName = restored->manualName;
        fields.manualPrice = restored->manualPrice;
        fields.lookup = restored->lookup;
        fields.offerCode = restored->offerCode;
        // Not queued: either the checkout stopped before the queue took it,
        // or the queue has sent it since. The backend is asked once online;
        // until it has answered a checkout records it under the same key, so
        // the backend keeps it once either way.
        fields.saleKey = restored->saleKey;
        fields.saleKeyUnresolved = restored->saleKey.has_value();
        changed |= RegisterFields(RegisterField::basket) | RegisterField::customer |
                   RegisterField::discountInput | RegisterField::useReserved |
                   RegisterField::manualItem | RegisterField::lookup | RegisterField::offerCode |
                   RegisterField::saleKey;
    }
    fields.restored = true;
    m_writer.mark(changed);
}

QCoro::Task<state::StoreResult<void>> RegisterStorage::saveDraft() {
    const RegisterState& state = m_writer.state();
    if (presentCredentials(state.credentials) == nullptr || state.demoMode || !state.restored ||
        state.actionLock)
        co_return state::StoreResult<void>();
    auto written = co_await saveDraftUnderLock();
    co_return written;
}

QCoro::Task<state::StoreResult<void>> RegisterStorage::saveDraftUnderLock() {
    const RegisterState& state = m_writer.state();
    const auto* credentials = presentCredentials(state.credentials);
    if (credentials == nullptr || state.demoMode || !state.restored)
        co_return state::StoreResult<void>();

    const state::RegisterDraft draft{.merchantId = credentials->merchantId,
                                     .deviceId = credentials->deviceId,
                                     .basket = state.basket,
                                     .customer = state.customer,
                                     .discountInput = state.discountInput,
                                     .useReserved = state.useReserved,
                                     .manualName = state.manualName,
                                     .manualPrice = state.manualPrice,
                                     .lookup = state.lookup,
                                     .offerCode = state.offerCode,
                                     .saleKey = state.saleKey};
    state::StoreResult<void> written = co_await m_services.drafts.writeDraft(draft);
    if (!written)
        m_writer.lockStorage();
    co_return written;
}

} // namespace revodivi::ui

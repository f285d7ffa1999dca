#include "terminal/ui/controller/history_flow.h"

#include "terminal/state/sale_queue.h"
#include "terminal/ui/controller/cashier_text.h"
#include "terminal/ui/controller/input_limits.h"
#include "terminal/ui/controller/register_backend.h"
#include "terminal/ui/controller/register_loops.h"
#include "terminal/ui/controller/register_rules.h"
#include "terminal/ui/controller/register_services.h"
#include "terminal/ui/controller/register_writer.h"
#include "terminal/ui/controller/sale_figures.h"

#include <QCoroFuture>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

namespace revodivi::ui {

namespace {

/// The backend's page size: a page this long may have a successor.
constexpr std::size_t kHistoryPage = 20;

std::optional<std::string> reviewReasonOf(const state::QueueDocument& queue,
                                          const std::string& key) {
    const state::Json* stored = state::findQueuedSale(queue, key);
    return stored != nullptr ? state::readSavedSale(*stored).reviewReason : std::nullopt;
}

} // namespace

HistoryFlow::HistoryFlow(RegisterWriter& writer, const RegisterServices& services,
                         RegisterLoops& loops, ReversalChosen reversalChosen)
    : m_writer(writer)
    , m_services(services)
    , m_loops(loops)
    , m_reversalChosen(std::move(reversalChosen)) {}

QCoro::Task<> HistoryFlow::load(bool more) {
    const RegisterState& state = m_writer.state();
    RegisterState& fields = m_writer.fields();
    const auto* present = presentCredentials(state.credentials);
    if (present == nullptr || !state.online)
        co_return;
    if (state.historyLoading) {
        // A reload asked for while a page loads (a reversal finished during
        // "Load more") runs once that page is in, so no stale row stays.
        if (!more)
            m_reloadWanted = true;
        co_return;
    }
    const backend::DeviceCredentials credentials = *present;
    const std::uint64_t run = ++m_run;
    // Whoever waits for the list to be read again wakes when this load ends.
    const auto loaded = std::make_shared<QPromise<void>>();
    loaded->start();
    m_loaded = loaded;
    const auto wake = qScopeGuard([loaded] { loaded->finish(); });
    // The rows shown stay until the page replaces them.
    fields.historyLoading = true;
    fields.historyOpen = true;
    m_writer.mark(RegisterField::history);
    std::optional<QString> before;
    std::optional<QString> beforeId;
    if (more && !state.historySales.empty()) {
        before = QString::fromStdString(state.historySales.back().created_at);
        beforeId = QString::fromStdString(state.historySales.back().id);
    }
    const auto page = co_await m_services.backend.listSales(credentials, before, beforeId);
    // Another merchant's page, after a pairing or unpairing, is dropped.
    if (run != m_run)
        co_return;

    {
        RegisterWriter::Batch batch(m_writer);
        if (page) {
            if (!more)
                fields.historySales.clear();
            fields.historySales.insert(fields.historySales.end(), page->begin(), page->end());
            fields.historyHasMore = page->size() == kHistoryPage;
        } else {
            m_writer.setMessage(TextKey::historyFailed);
        }
        fields.historyLoading = false;
        m_writer.mark(RegisterField::history);
    }
    if (std::exchange(m_reloadWanted, false))
        co_await load(false);
}

void HistoryFlow::openRecovery() {
    if (m_writer.state().recoveryOpen)
        return;
    m_writer.fields().recoveryOpen = true;
    m_writer.mark(RegisterField::history);
}

void HistoryFlow::close() {
    if (m_writer.state().actionLock)
        return;
    RegisterState& fields = m_writer.fields();
    fields.historyOpen = false;
    fields.recoveryOpen = false;
    fields.reversalTarget.reset();
    m_writer.mark(RegisterField::history);
}

void HistoryFlow::chooseReversal(const backend::SaleHistoryRow& row) {
    if (m_writer.state().actionLock)
        return;
    RegisterState& fields = m_writer.fields();
    fields.reversalTarget = row;
    fields.reversalReason.clear();
    m_writer.mark(RegisterField::history);
    m_reversalChosen();
}

void HistoryFlow::setReversalReason(const QString& typed) {
    m_writer.fields().reversalReason =
        capUtf16(cleanCashierText(typed), kMaxReversalReasonInput).toStdString();
    m_writer.mark(RegisterField::history);
}

QCoro::Task<> HistoryFlow::submitReversal() {
    const RegisterState& state = m_writer.state();
    const auto* present = presentCredentials(state.credentials);
    if (present == nullptr || !rules::canSubmitReversal(state))
        co_return;
    const backend::DeviceCredentials credentials = *present;
    const QString saleId = QString::fromStdString(state.reversalTarget->id);
    m_writer.setActionLock(true);
    const auto reversed = co_await m_services.backend.reverseSale(
        credentials, saleId, rules::trimmedReversalReason(state));
    if (reversed) {
        // The list is read again under the lock, so the reversed row is never
        // offered for another reversal in between.
        {
            RegisterWriter::Batch batch(m_writer);
            RegisterState& fields = m_writer.fields();
            fields.reversalTarget.reset();
            fields.reversalReason.clear();
            m_writer.mark(RegisterField::history);
            m_writer.setMessage(TextKey::reversed);
        }
        co_await load(false);
        // A page that was loading when the reversal began reloads when it is
        // in; the lock is held until then.
        while (state.historyLoading && m_loaded) {
            const std::shared_ptr<QPromise<void>> loading = m_loaded;
            co_await loading->future();
        }
    } else {
        // The same sale can be confirmed again; the backend reverses once.
        m_writer.setMessage(TextKey::reversalFailed);
    }
    m_writer.setActionLock(false);
}

std::optional<backend::DeviceCredentials> HistoryFlow::lockForSavedSale() {
    const RegisterState& state = m_writer.state();
    const auto* present = presentCredentials(state.credentials);
    if (present == nullptr || !rules::canActOnSavedSale(state))
        return std::nullopt;
    backend::DeviceCredentials credentials = *present;
    m_writer.setActionLock(true);
    return credentials;
}

QCoro::Task<> HistoryFlow::retrySavedSale(state::SavedSale sale) {
    const std::optional<backend::DeviceCredentials> credentials = lockForSavedSale();
    if (!credentials)
        co_return;
    bool failed = false;
    const auto processed =
        co_await m_services.queue.process(*credentials, std::move(sale.stored), true);
    if (!processed) {
        failed = true;
    } else if (*processed) {
        m_writer.setMessage(TextKey::recovered);
    } else {
        // Still unconfirmed: a redemption says why the queue holds it.
        const auto listed = co_await m_services.queue.list();
        if (!listed)
            failed = true;
        else if (sale.redeems())
            m_writer.setMessage(reviewReasonText(reviewReasonOf(*listed, sale.idempotencyKey)));
        else
            m_writer.setMessage(TextKey::retryUnconfirmed);
    }
    if (!failed) {
        const bool listed = co_await m_loops.relistSavedSales();
        failed = !listed;
    }
    RegisterWriter::Batch batch(m_writer);
    // The queue is left as it is; storage is not locked for a retry.
    if (failed)
        m_writer.setMessage(TextKey::storageFailed);
    m_writer.setActionLock(false);
}

QCoro::Task<> HistoryFlow::cancelSavedSale(state::SavedSale sale) {
    const std::optional<backend::DeviceCredentials> credentials = lockForSavedSale();
    if (!credentials)
        co_return;
    // Only an object says what the backend did.
    const auto answer = co_await m_services.backend.cancelSaleRequest(
        *credentials, QString::fromStdString(sale.idempotencyKey));
    bool failed = !answer || !answer->json.is_object();
    bool cancelled = false;
    if (!failed) {
        cancelled = answer->json.contains("cancelled");
        // Either way the backend now refuses a second recording.
        const auto acknowledged = co_await m_services.queue.acknowledge(sale.idempotencyKey);
        failed = !acknowledged;
    }
    if (!failed) {
        m_writer.setMessage(cancelled ? TextKey::unsentCancelled : TextKey::alreadyRecorded);
        const bool listed = co_await m_loops.relistSavedSales();
        failed = !listed;
    }
    RegisterWriter::Batch batch(m_writer);
    if (failed)
        m_writer.setMessage(TextKey::retryUnconfirmed);
    m_writer.setActionLock(false);
}

void HistoryFlow::forget() {
    ++m_run;
    m_reloadWanted = false;
    RegisterState& fields = m_writer.fields();
    fields.historyOpen = false;
    fields.recoveryOpen = false;
    fields.historySales.clear();
    fields.historyHasMore = false;
    fields.historyLoading = false;
    fields.reversalTarget.reset();
    fields.reversalReason.clear();
    m_writer.mark(RegisterField::history);
}

} // namespace revodivi::ui

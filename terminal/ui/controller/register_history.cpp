// The history and recovery sheet: recorded sales page by page with their
// reversal, and the sales still waiting in the queue with retry and cancel.

#include "terminal/state/sale_queue.h"
#include "terminal/ui/controller/cashier_text.h"
#include "terminal/ui/controller/input_limits.h"
#include "terminal/ui/controller/register_backend.h"
#include "terminal/ui/controller/register_batch.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/text/register_texts.h"

#include <QCoroFuture>
#include <QPromise>
#include <QScopeGuard>

#include <algorithm>
#include <memory>
#include <utility>

namespace revodivi::ui {

namespace {

/// The backend's page size: a page this long may have a successor.
constexpr std::size_t kHistoryPage = 20;
constexpr qsizetype kMinReasonLength = 3;

std::string keyOf(const state::Json& sale) {
    return sale.is_object() ? sale.value("idempotencyKey", std::string()) : std::string();
}

bool discounted(const state::Json& sale) {
    const auto found = sale.find("discountMinor");
    return found != sale.end() && found->is_number() && found->get<double>() != 0;
}

std::optional<std::string> reviewReasonOf(const state::QueueDocument& queue,
                                          const std::string& key) {
    const auto entry =
        std::ranges::find_if(queue, [&](const state::Json& sale) { return keyOf(sale) == key; });
    if (entry == queue.end() || !entry->contains("reviewReason") ||
        !entry->at("reviewReason").is_string())
        return std::nullopt;
    return entry->at("reviewReason").get<std::string>();
}

QString trimmedReason(const std::string& reason) {
    return QString::fromStdString(reason).trimmed();
}

} // namespace

QCoro::Task<> RegisterController::loadHistory(bool more) {
    // 1.
    const auto* present = presentCredentials(m_state.credentials);
    if (present == nullptr || !m_state.online)
        co_return;
    if (m_state.historyLoading) {
        // A reload asked for while a page loads (a reversal finished during
        // "Load more") runs once that page is in, so no stale row stays.
        if (!more)
            m_historyReloadWanted = true;
        co_return;
    }
    const backend::DeviceCredentials credentials = *present;
    const std::uint64_t run = ++m_historyRun;
    // Whoever waits for the list to be read again wakes when this load ends.
    const auto loaded = std::make_shared<QPromise<void>>();
    loaded->start();
    m_historyLoaded = loaded;
    const auto wake = qScopeGuard([loaded] { loaded->finish(); });
    // 2. The rows shown stay until the page replaces them.
    m_state.historyLoading = true;
    m_state.historyOpen = true;
    mark(RegisterField::history);
    // 3.
    std::optional<QString> before;
    std::optional<QString> beforeId;
    if (more && !m_state.historySales.empty()) {
        before = QString::fromStdString(m_state.historySales.back().created_at);
        beforeId = QString::fromStdString(m_state.historySales.back().id);
    }
    const auto page = co_await m_services.backend.listSales(credentials, before, beforeId);
    // Another merchant's page, after a pairing or unpairing, is dropped.
    if (run != m_historyRun)
        co_return;

    {
        Batch batch(*this);
        if (page) {
            // 4.
            if (!more)
                m_state.historySales.clear();
            m_state.historySales.insert(m_state.historySales.end(), page->begin(), page->end());
            m_state.historyHasMore = page->size() == kHistoryPage;
        } else {
            // 5.
            setMessage(TextKey::historyFailed);
        }
        // 6.
        m_state.historyLoading = false;
        mark(RegisterField::history);
    }
    if (std::exchange(m_historyReloadWanted, false))
        co_await loadHistory(false);
}

void RegisterController::openRecovery() {
    if (m_state.recoveryOpen)
        return;
    m_state.recoveryOpen = true;
    mark(RegisterField::history);
}

void RegisterController::closeHistorySheet() {
    if (m_state.actionLock)
        return;
    m_state.historyOpen = false;
    m_state.recoveryOpen = false;
    m_state.reversalTarget.reset();
    mark(RegisterField::history);
}

void RegisterController::chooseReversal(const backend::SaleHistoryRow& row) {
    if (m_state.actionLock)
        return;
    m_state.reversalTarget = row;
    m_state.reversalReason.clear();
    mark(RegisterField::history);
    emit reversalChosen();
}

void RegisterController::setReversalReason(const QString& typed) {
    m_state.reversalReason =
        capUtf16(cleanCashierText(typed), kMaxReversalReasonInput).toStdString();
    mark(RegisterField::history);
}

bool RegisterController::canSubmitReversal() const {
    return m_state.reversalTarget && !m_state.actionLock &&
           trimmedReason(m_state.reversalReason).size() >= kMinReasonLength;
}

QCoro::Task<> RegisterController::submitReversal() {
    // 1.
    const auto* present = presentCredentials(m_state.credentials);
    if (present == nullptr || !canSubmitReversal())
        co_return;
    const backend::DeviceCredentials credentials = *present;
    const QString saleId = QString::fromStdString(m_state.reversalTarget->id);
    // 2.
    setActionLock(true);
    // 3.
    const auto reversed = co_await m_services.backend.reverseSale(
        credentials, saleId, trimmedReason(m_state.reversalReason));
    if (reversed) {
        // 4. The list is read again under the lock, so the reversed row is
        // never offered for another reversal in between.
        {
            Batch batch(*this);
            m_state.reversalTarget.reset();
            m_state.reversalReason.clear();
            mark(RegisterField::history);
            setMessage(TextKey::reversed);
        }
        co_await loadHistory(false);
        // A page that was loading when the reversal began reloads when it is
        // in; the lock is held until then.
        while (m_state.historyLoading && m_historyLoaded) {
            const std::shared_ptr<QPromise<void>> loading = m_historyLoaded;
            co_await loading->future();
        }
    } else {
        // 5. The same sale can be confirmed again; the backend reverses once.
        setMessage(TextKey::reversalFailed);
    }
    // 6.
    setActionLock(false);
}

QCoro::Task<> RegisterController::retrySavedSale(state::Json sale) {
    // 1.
    const auto* present = presentCredentials(m_state.credentials);
    if (present == nullptr || !m_state.online || m_state.actionLock)
        co_return;
    const backend::DeviceCredentials credentials = *present;
    const std::string key = keyOf(sale);
    const bool redemption = discounted(sale);
    // 2.
    setActionLock(true);
    // 3.
    bool failed = false;
    const auto processed = co_await m_services.queue.process(credentials, std::move(sale), true);
    if (!processed) {
        failed = true;
    } else if (*processed) {
        // 4.
        setMessage(TextKey::recovered);
    } else {
        const auto listed = co_await m_services.queue.list();
        if (!listed) {
            failed = true;
        } else if (redemption) {
            setMessage(reviewReasonText(reviewReasonOf(*listed, key)));
        } else {
            setMessage(TextKey::retryUnconfirmed);
        }
    }
    // 5.
    if (!failed) {
        const bool listed = co_await relistSavedSales();
        failed = !listed;
    }
    Batch batch(*this);
    // 6. The queue is left as it is; storage is not locked for a retry.
    if (failed)
        setMessage(TextKey::storageFailed);
    // 7.
    setActionLock(false);
}

QCoro::Task<> RegisterController::cancelSavedSale(state::Json sale) {
    // 1.
    const auto* present = presentCredentials(m_state.credentials);
    if (present == nullptr || !m_state.online || m_state.actionLock)
        co_return;
    const backend::DeviceCredentials credentials = *present;
    const std::string key = keyOf(sale);
    // 2.
    setActionLock(true);
    // 3. Only an object says what the backend did.
    const auto answer =
        co_await m_services.backend.cancelSaleRequest(credentials, QString::fromStdString(key));
    bool failed = !answer || !answer->json.is_object();
    bool cancelled = false;
    if (!failed) {
        cancelled = answer->json.contains("cancelled");
        // 4. Either way the backend now refuses a second recording.
        const auto acknowledged = co_await m_services.queue.acknowledge(key);
        failed = !acknowledged;
    }
    // 5. and 6.
    if (!failed) {
        setMessage(cancelled ? TextKey::unsentCancelled : TextKey::alreadyRecorded);
        const bool listed = co_await relistSavedSales();
        failed = !listed;
    }
    Batch batch(*this);
    // 7.
    if (failed)
        setMessage(TextKey::retryUnconfirmed);
    // 8.
    setActionLock(false);
}

} // namespace revodivi::ui

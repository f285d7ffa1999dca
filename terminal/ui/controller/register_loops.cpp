#include "terminal/ui/controller/register_loops.h"

#include "core/detached_task.h"
#include "terminal/state/sale_queue.h"
#include "terminal/ui/controller/register_backend.h"
#include "terminal/ui/controller/register_services.h"
#include "terminal/ui/controller/register_writer.h"
#include "terminal/ui/controller/sale_figures.h"

#include <algorithm>

namespace revodivi::ui {

namespace {

using namespace std::chrono_literals;

constexpr auto kLoopPeriod = 15000ms;

} // namespace

RegisterLoops::RegisterLoops(RegisterWriter& writer, const RegisterServices& services)
    : m_writer(writer)
    , m_services(services)
    , m_flushTimer(services.scheduler)
    , m_customerTimer(services.scheduler) {}

void RegisterLoops::restartFlush() {
    const RegisterState& state = m_writer.state();
    ++m_flushLoop;
    m_flushTimer.stop();
    m_flushActive =
        presentCredentials(state.credentials) != nullptr && state.online && !state.demoMode;
    if (!m_flushActive)
        return;
    m_flushTimer.start(kLoopPeriod, [this] { core::launchDetached(flushSavedSales()); });
    core::launchDetached(flushSavedSales());
}

void RegisterLoops::runNow() {
    if (m_flushActive)
        core::launchDetached(flushSavedSales());
    if (m_customerActive)
        core::launchDetached(refreshSelectedCustomer());
}

QCoro::Task<> RegisterLoops::flushSavedSales() {
    const RegisterState& state = m_writer.state();
    if (m_flushing || !m_flushActive || state.actionLock)
        co_return;
    const auto* present = presentCredentials(state.credentials);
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
    if (!flushed && loop == m_flushLoop)
        m_writer.lockStorage();
    // The loop was started again while this run went on: the new loop's own
    // first run, skipped because this one was busy, goes now.
    if (loop != m_flushLoop && m_flushActive)
        core::launchDetached(flushSavedSales());
}

QCoro::Task<> RegisterLoops::settleRestoredSale(backend::DeviceCredentials credentials) {
    const RegisterState& state = m_writer.state();
    if (!state.saleKeyUnresolved || !state.saleKey)
        co_return;
    const std::string key = *state.saleKey;
    const auto recorded = co_await m_services.queue.recordedResult(credentials, key);
    // A checkout that began meanwhile has settled it by the same key.
    if (!recorded || state.saleKey != key || state.actionLock)
        co_return;
    RegisterState& fields = m_writer.fields();
    fields.saleKeyUnresolved = false;
    if (!*recorded) {
        // Neither queued nor recorded: the queue never took it (or it was
        // cancelled), so its key is spent for nothing and a checkout takes a
        // fresh one.
        fields.saleKey.reset();
        m_writer.mark(RegisterField::saleKey);
        co_return;
    }
    // The backend holds this sale: the customer paid for it before the till
    // went down. It leaves the screen as a completed checkout's does.
    RegisterWriter::Batch batch(m_writer);
    const std::optional<domain::Customer> customer = state.customer;
    m_writer.setMessageText(recordedSaleText(state.locale, **recorded, customer));
    m_writer.endSaleOnScreen();
}

QCoro::Task<> RegisterLoops::refreshSavedSales() {
    const bool listed = co_await relistSavedSales();
    if (!listed)
        m_writer.lockStorage();
}

QCoro::Task<bool> RegisterLoops::relistSavedSales() {
    const auto records = co_await m_services.queue.list();
    if (!records)
        co_return false;
    RegisterState& fields = m_writer.fields();
    fields.savedSales = state::readSavedSales(*records);
    fields.queueCount = static_cast<int>(records->size());
    m_writer.mark(RegisterField::savedSales);
    co_return true;
}

void RegisterLoops::restartCustomerRefresh() {
    const RegisterState& state = m_writer.state();
    const std::string id = state.customer ? state.customer->id : std::string();
    const std::string code = state.customer ? state.customer->code : std::string();
    const bool active =
        presentCredentials(state.credentials) != nullptr && state.online && !id.empty();
    if (active == m_customerActive && id == m_loopCustomerId && code == m_loopCustomerCode)
        return;
    ++m_customerLoop;
    m_customerTimer.stop();
    m_customerActive = active;
    m_loopCustomerId = id;
    m_loopCustomerCode = code;
    if (active)
        m_customerTimer.start(kLoopPeriod,
                              [this] { core::launchDetached(refreshSelectedCustomer()); });
}

QCoro::Task<> RegisterLoops::refreshSelectedCustomer() {
    const RegisterState& state = m_writer.state();
    if (!m_customerActive || m_refreshingCustomer || state.actionLock)
        co_return;
    const auto* present = presentCredentials(state.credentials);
    if (present == nullptr || !state.customer || state.customer->id.empty())
        co_return;
    const backend::DeviceCredentials credentials = *present;
    const std::string id = state.customer->id;
    const QString query = QString::fromStdString(state.customer->code);
    const std::uint64_t loop = m_customerLoop;

    m_refreshingCustomer = true;
    const auto rows = co_await m_services.backend.searchCustomers(credentials, query, std::nullopt);
    m_refreshingCustomer = false;
    // Errors are ignored; a customer chosen meanwhile is left alone.
    if (!rows || loop != m_customerLoop || !state.customer || state.customer->id != id)
        co_return;
    const auto row = std::ranges::find(*rows, id, &domain::Customer::id);
    if (row == rows->end())
        co_return;
    m_writer.fields().customer = *row;
    m_writer.mark(RegisterField::customer);
}

} // namespace revodivi::ui

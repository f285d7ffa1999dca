#pragma once

#include "core/repeating_timer.h"
#include "terminal/backend/device_credentials.h"

#include <QCoroTask>

#include <cstdint>
#include <string>

namespace revodivi::ui {

class RegisterWriter;
struct RegisterServices;

/// What the register does on its own while it is paired and online: sends
/// the queued sales, settles a restored sale the backend may already hold,
/// and keeps the selected customer's balance fresh. Each loop runs every
/// 15 seconds and when the window gains the focus, never while a flow holds
/// the lock.
class RegisterLoops {
public:
    RegisterLoops(RegisterWriter& writer, const RegisterServices& services);

    RegisterLoops(const RegisterLoops&) = delete;
    RegisterLoops& operator=(const RegisterLoops&) = delete;

    /// Starts or stops the flush loop for the pairing and connection now.
    void restartFlush();
    /// Starts or stops the customer loop for the customer now; a refreshed
    /// balance of the same customer leaves it running.
    void restartCustomerRefresh();
    void runNow();

    QCoro::Task<> flushSavedSales();
    QCoro::Task<> refreshSelectedCustomer();
    /// Lists the queue again; a failure locks storage.
    QCoro::Task<> refreshSavedSales();
    /// Lists the queue into savedSales; false when it cannot be read.
    QCoro::Task<bool> relistSavedSales();

private:
    /// Asks the backend about a restored sale whose key a checkout had
    /// stored; a recorded one leaves the screen.
    QCoro::Task<> settleRestoredSale(backend::DeviceCredentials credentials);

    RegisterWriter& m_writer;
    const RegisterServices& m_services;

    core::RepeatingTimer m_flushTimer;
    bool m_flushActive = false;
    bool m_flushing = false;
    std::uint64_t m_flushLoop = 0;

    core::RepeatingTimer m_customerTimer;
    bool m_customerActive = false;
    bool m_refreshingCustomer = false;
    std::uint64_t m_customerLoop = 0;
    std::string m_loopCustomerId;
    std::string m_loopCustomerCode;
};

} // namespace revodivi::ui

#pragma once

#include "core/scheduler.h"
#include "terminal/backend/device_credentials.h"

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace revodivi::ui {

class RegisterWriter;
struct RegisterServices;

/// The merchant's catalogue, rule and currency: the cached copy at once, then
/// the backend's. A refresh that fails keeps the cached values in force and
/// is tried again on its own, waiting longer each time, so a short outage at
/// start does not stop sales.
class CatalogueFlow {
public:
    CatalogueFlow(RegisterWriter& writer, const RegisterServices& services);
    ~CatalogueFlow();

    CatalogueFlow(const CatalogueFlow&) = delete;
    CatalogueFlow& operator=(const CatalogueFlow&) = delete;

    QCoro::Task<> refresh();
    /// An answer still on its way is dropped and no retry is waiting, so
    /// nothing this flow writes lands after the stored pairing is cleared.
    void dropPendingAnswer();

private:
    void scheduleRetry();
    void cancelRetry();
    /// The stored merchant name follows the backend's answer to a request
    /// made for `askedFor`.
    QCoro::Task<> storeMerchantName(std::uint64_t run, backend::DeviceCredentials askedFor,
                                    std::string name);

    RegisterWriter& m_writer;
    const RegisterServices& m_services;
    /// A newer run drops an older one's answer.
    std::uint64_t m_run = 0;
    std::optional<core::Scheduler::TimerId> m_retry;
    std::chrono::milliseconds m_retryDelay;
    bool m_retryRunning = false;
};

} // namespace revodivi::ui

#pragma once

#include "terminal/backend/sale_records.h"
#include "terminal/state/saved_sale.h"

#include <QCoroTask>
#include <QPromise>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace revodivi::ui {

class RegisterLoops;
class RegisterWriter;
struct RegisterServices;

/// The history and recovery sheet: the recorded sales page by page with
/// their reversal, and the sales still waiting in the queue with their retry
/// and cancel.
class HistoryFlow {
public:
    /// Told when a sale is chosen for reversal: its reason takes the keyboard.
    using ReversalChosen = std::function<void()>;

    HistoryFlow(RegisterWriter& writer, const RegisterServices& services, RegisterLoops& loops,
                ReversalChosen reversalChosen);

    HistoryFlow(const HistoryFlow&) = delete;
    HistoryFlow& operator=(const HistoryFlow&) = delete;

    /// Opens history mode and loads its first page, or the next page.
    QCoro::Task<> load(bool more);
    void openRecovery();
    /// Closes the sheet in either mode and forgets the chosen reversal.
    void close();
    void chooseReversal(const backend::SaleHistoryRow& row);
    /// At most 240 characters are kept.
    void setReversalReason(const QString& typed);
    QCoro::Task<> submitReversal();
    QCoro::Task<> retrySavedSale(state::SavedSale sale);
    QCoro::Task<> cancelSavedSale(state::SavedSale sale);
    /// Forgets what was shown for a merchant being left; pages still on
    /// their way are dropped.
    void forget();

private:
    /// The credentials a retry or cancel of a saved sale goes with, once the
    /// lock is taken; none while it may not run.
    [[nodiscard]] std::optional<backend::DeviceCredentials> lockForSavedSale();

    RegisterWriter& m_writer;
    const RegisterServices& m_services;
    RegisterLoops& m_loops;
    ReversalChosen m_reversalChosen;

    /// A newer load, or forget(), drops an older load's page.
    std::uint64_t m_run = 0;
    bool m_reloadWanted = false;
    /// Finished when the load running now ends.
    std::shared_ptr<QPromise<void>> m_loaded;
};

} // namespace revodivi::ui

#pragma once

#include "terminal/state/sale_queue.h"

#include <QCoroTask>

namespace revodivi::ui {

class RegisterWriter;
struct RegisterServices;

/// The register as the stores keep it: restored once at start (the pairing,
/// the queue and the draft of the sale that was on screen), and the draft
/// written again whenever the sale on screen changes.
class RegisterStorage {
public:
    RegisterStorage(RegisterWriter& writer, const RegisterServices& services);

    RegisterStorage(const RegisterStorage&) = delete;
    RegisterStorage& operator=(const RegisterStorage&) = delete;

    /// Reads the credentials, the queue and the draft, and shows them in one
    /// change; a store that cannot be read locks storage.
    QCoro::Task<> restore();
    /// Completes when the draft is written or skipped (unpaired, in demo
    /// mode, before the restore, or while a flow holds the lock: that flow
    /// saves or clears the draft itself). A failure locks storage.
    QCoro::Task<state::StoreResult<void>> saveDraft();
    /// Writes the draft of what is on screen even while a flow holds the
    /// lock (the checkout's key must be stored before its sale is queued).
    QCoro::Task<state::StoreResult<void>> saveDraftUnderLock();

private:
    RegisterWriter& m_writer;
    const RegisterServices& m_services;
};

} // namespace revodivi::ui

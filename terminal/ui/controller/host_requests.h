#pragma once

#include "terminal/ui/controller/register_state.h"

#include <QCoroTask>

namespace revodivi::ui {

class RegisterWriter;
struct RegisterServices;

/// What the register asks of the native host: the window's layout, a window
/// drag, and the passive scanner listener's permission or restart. Without
/// the host (a preview) the register changes alone.
class HostRequests {
public:
    HostRequests(RegisterWriter& writer, const RegisterServices& services);

    HostRequests(const HostRequests&) = delete;
    HostRequests& operator=(const HostRequests&) = delete;

    QCoro::Task<> setWindowState(WindowState windowState);
    /// Hands a window drag to the host; a failure is ignored.
    QCoro::Task<> startDrag();
    QCoro::Task<> requestScannerAccess();
    /// The scanner input's status as the host reported it.
    void applyScannerStatus(ScannerStatus status);

private:
    RegisterWriter& m_writer;
    const RegisterServices& m_services;
};

} // namespace revodivi::ui

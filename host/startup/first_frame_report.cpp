#include "host/startup/first_frame_report.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#include <chrono>
#include <cstdio>

namespace revodivi::host {

namespace {

// Taken during static initialisation, before main runs: the earliest point
// our own code can see, after the dynamic loader has mapped the libraries.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

void printSinceStart(const char* name) {
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - kProgramStart;
    std::printf("%s %.1f\n", name, elapsed.count());
    std::fflush(stdout);
}

/// Watches the window's paint events. A frame counts once its paint event
/// has been seen and the event loop turns again: by then every child has
/// painted into the backing store and the store has been flushed to the
/// window system.
class FirstFrameWatch final : public QObject {
public:
    FirstFrameWatch(QWidget& window, std::function<bool()> settled)
        : QObject(&window)
        , m_settled(std::move(settled)) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        // Read now: the state that decides what this frame shows.
        const bool settled = m_settled();
        QTimer::singleShot(0, this, [this, settled] { framePainted(settled); });
        if (settled)
            watched->removeEventFilter(this);
        return false;
    }

private:
    void framePainted(bool settled) {
        if (!m_paintReported) {
            m_paintReported = true;
            printSinceStart("first_paint_ms");
        }
        if (settled && !m_frameReported) {
            m_frameReported = true;
            printSinceStart("first_frame_ms");
            deleteLater();
        }
    }

    std::function<bool()> m_settled;
    bool m_paintReported = false;
    bool m_frameReported = false;
};

} // namespace

void reportFirstFrameWhen(QWidget& window, std::function<bool()> settled) {
    if (!qEnvironmentVariableIsSet("REVODIVI_REPORT_FIRST_FRAME"))
        return;
    new FirstFrameWatch(window, std::move(settled));
}

} // namespace revodivi::host

#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace revodivi::gateway {

// Turns SIGTERM and SIGINT into a quit of the event loop.
//
// Almost nothing may run inside a signal handler (no allocation, no Qt), so
// the handler only writes a byte to a socket pair; the event loop reads it
// and quits from ordinary code.
class StopSignals : public QObject {
    Q_OBJECT

public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    // False when the socket pair or the handlers could not be set up.
    [[nodiscard]] bool installed() const { return m_notifier != nullptr; }

private:
    void onSignalled();

    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace revodivi::gateway

#include "gateway/stop_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

namespace revodivi::gateway {

namespace {

// One pair for the process: [0] is read by the event loop, [1] written by
// the handler.
int signalSockets[2] = {-1, -1};

void onStopSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // A full socket already holds a wake-up; nothing is lost by dropping it.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[1], &byte, 1);
    errno = savedErrno;
}

bool setUpSockets() {
    if (signalSockets[0] >= 0) {
        return true;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) {
        return false;
    }
    // The handler must never block.
    const int flags = ::fcntl(signalSockets[1], F_GETFL);
    return flags >= 0 && ::fcntl(signalSockets[1], F_SETFL, flags | O_NONBLOCK) == 0;
}

bool handle(int signalNumber) {
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}

} // namespace

StopSignals::StopSignals(QObject* parent)
    : QObject(parent) {
    if (!setUpSockets() || !handle(SIGTERM) || !handle(SIGINT)) {
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(signalSockets[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &StopSignals::onSignalled);
}

StopSignals::~StopSignals() {
    if (m_notifier) {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
    }
}

void StopSignals::onSignalled() {
    char bytes[16];
    // Any number of signals asks for the same thing.
    [[maybe_unused]] const ssize_t drained = ::read(signalSockets[0], bytes, sizeof bytes);
    QCoreApplication::quit();
}

} // namespace revodivi::gateway

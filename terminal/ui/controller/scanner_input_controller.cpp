#include "terminal/ui/controller/scanner_input_controller.h"

#include "terminal/platform/window_focus.h"
#include "terminal/platform/window_keys.h"
#include "terminal/state/host_events.h"

namespace revodivi::ui {

namespace {

using namespace std::chrono_literals;

/// The same code again within this time is the scanner repeating itself.
constexpr auto kRepeatWindow = 250ms;
constexpr auto kPermissionPoll = 1000ms;
constexpr auto kStatusPoll = 5000ms;

} // namespace

ScannerInputController::ScannerInputController(Sources sources, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_sources(sources)
    , m_hooks(std::move(hooks)) {
    if (m_sources.host != nullptr)
        m_poller.emplace(*m_sources.host,
                         [this](ScannerStatus status) { m_hooks.applyStatus(status); });
}

ScannerInputController::~ScannerInputController() {
    stop();
}

void ScannerInputController::start() {
    if (m_stopped)
        return;
    connect(&m_sources.keys, &platform::WindowKeys::keyPressed, this, [this](const QString& key) {
        // While the host's listener runs it forwards every key itself.
        if (m_sources.host != nullptr && m_hooks.status() == ScannerStatus::Ready)
            return;
        handleKey(key, m_sources.scheduler.monotonicNow());
    });
    if (m_sources.host == nullptr)
        return;

    m_subscriptions = std::make_unique<QObject>();
    if (m_sources.events != nullptr) {
        m_sources.events->subscribe(
            QString::fromLatin1(state::kScannerKeyEvent), m_subscriptions.get(),
            [this](const QString& key) { handleKey(key, m_sources.scheduler.monotonicNow()); });
        m_sources.events->subscribe(QString::fromLatin1(state::kScannerStatusEvent),
                                    m_subscriptions.get(), [this](const QString& word) {
                                        m_poller->receive(
                                            scannerStatusFromWord(word.toStdString()));
                                    });
    }
    connect(&m_sources.focus, &platform::WindowFocus::focusGained, this,
            &ScannerInputController::poll);
    connect(&m_sources.focus, &platform::WindowFocus::becameVisible, this,
            &ScannerInputController::poll);
    poll();
}

void ScannerInputController::stop() {
    if (m_stopped)
        return;
    m_stopped = true;
    *m_alive = false;
    if (m_poller)
        m_poller->dispose();
    if (m_pollTimer)
        m_sources.scheduler.cancel(*m_pollTimer);
    m_pollTimer.reset();
    disconnect(&m_sources.keys, nullptr, this, nullptr);
    disconnect(&m_sources.focus, nullptr, this, nullptr);
    m_subscriptions.reset();
}

void ScannerInputController::handleKey(const QString& key, std::chrono::milliseconds at) {
    if (m_stopped)
        return;
    // A focused field takes the typing; a scan aimed at it types into it.
    if (m_sources.keys.editableFocused()) {
        m_buffer = {};
        return;
    }
    // Extend the burst, or complete it.
    domain::ScanStep step = domain::feedScanKey(std::move(m_buffer), key.toStdString(), at);
    m_buffer = std::move(step.buffer);
    if (!step.scan)
        return;
    // A repeat within the window is dropped, and does not extend it.
    if (m_lastEmitted && m_lastEmitted->code == *step.scan &&
        at - m_lastEmitted->at <= kRepeatWindow)
        return;
    m_lastEmitted = Emitted{.code = *step.scan, .at = at};
    m_hooks.dispatch(*step.scan);
}

void ScannerInputController::poll() {
    if (m_stopped || !m_poller)
        return;
    if (m_pollTimer)
        m_sources.scheduler.cancel(*m_pollTimer);
    m_pollTimer.reset();
    QCoro::Task<> polled = pollOnce(m_alive);
}

QCoro::Task<> ScannerInputController::pollOnce(std::shared_ptr<bool> alive) {
    co_await m_poller->refresh();
    if (!*alive)
        co_return;
    // Joined refreshes all end here; each replaces the timer, so one is left.
    scheduleNextPoll();
}

void ScannerInputController::scheduleNextPoll() {
    if (m_pollTimer)
        m_sources.scheduler.cancel(*m_pollTimer);
    m_pollTimer.reset();
    if (m_stopped)
        return;
    const auto delay =
        m_hooks.status() == ScannerStatus::PermissionRequired ? kPermissionPoll : kStatusPoll;
    m_pollTimer = m_sources.scheduler.schedule(delay, [this] {
        m_pollTimer.reset();
        poll();
    });
}

} // namespace revodivi::ui

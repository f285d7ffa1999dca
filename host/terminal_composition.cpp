#include "host/terminal_composition.h"

#include "terminal/domain/timestamp.h"
#include "terminal/state/local_settings.h"

#include <QCoreApplication>

namespace revodivi::host {

TerminalComposition::TerminalComposition(const CommandBridge& commands, EventBridge& events,
                                         Updater* updater, const AppSettings& settings,
                                         QWindow* window)
    : m_bridge(commands)
    , m_events(events)
    , m_focus(window)
    , m_keys(window)
    , m_client(backend::BackendConfig{.baseUrl = settings.backendUrl, .anonKey = settings.anonKey},
               &m_scheduler)
    , m_registerBackend(m_client)
    , m_saleStore(&m_bridge)
    , m_saleBackend(m_client)
    , m_queue(m_saleStore, m_saleBackend)
    , m_attempts(&m_bridge)
    , m_offers(m_client)
    , m_drafts(&m_bridge)
    , m_catalogue(state::defaultLocalSettingsFile(),
                  [this] {
                      return std::chrono::time_point_cast<std::chrono::milliseconds>(
                          m_scheduler.wallNow());
                  })
    , m_credentials(&m_bridge)
    , m_locale(state::defaultLocalSettingsFile(), state::localSettingsFormat()) {
    if (updater != nullptr)
        m_updater.emplace(*updater, m_bridge);
    m_controller = std::make_unique<ui::RegisterController>(ui::RegisterServices{
        .host = &m_bridge,
        .events = &m_events,
        .appVersion = [] { return std::optional<QString>(QCoreApplication::applicationVersion()); },
        .backend = m_registerBackend,
        .queue = m_queue,
        .attempts = m_attempts,
        .offers = m_offers,
        .drafts = m_drafts,
        .catalogue = m_catalogue,
        .credentials = m_credentials,
        .localeStore = m_locale,
        .uuids = m_uuids,
        .scheduler = m_scheduler,
        .reachability = m_reachability,
        .focus = m_focus,
        .keys = m_keys});
    ui::RegisterController& controller = *m_controller;
    m_updates = std::make_unique<updates::UpdateController>(updates::UpdateInputs{
        .updater = m_updater ? &*m_updater : nullptr,
        .scheduler = m_scheduler,
        .reachability = m_reachability,
        .focus = m_focus,
        .subscribeReleases =
            [this](std::function<void()> handler) {
                return m_client.subscribeReleases(std::move(handler));
            },
        .canInstall = [&controller] { return controller.canInstall(); },
        .beforeInstall = [&controller] { return controller.storage().saveDraft(); }});
}

TerminalComposition::~TerminalComposition() {
    // The update controller reads the register; it goes first.
    m_updates.reset();
    m_controller.reset();
}

} // namespace revodivi::host

#pragma once

#include "core/qt_scheduler.h"
#include "host/commands/bridge_host_events.h"
#include "host/commands/command_host_bridge.h"
#include "host/platform/system_uuids.h"
#include "host/startup/app_settings.h"
#include "host/updates/host_updater_port.h"
#include "terminal/backend/backend_client.h"
#include "terminal/platform/qt_reachability.h"
#include "terminal/platform/qt_window_focus.h"
#include "terminal/state/catalogue_cache.h"
#include "terminal/state/credential_access.h"
#include "terminal/state/draft_store.h"
#include "terminal/state/offer_attempt_store.h"
#include "terminal/state/offer_replay.h"
#include "terminal/state/sale_queue.h"
#include "terminal/state/terminal_sale_store.h"
#include "terminal/ui/controller/locale_store.h"
#include "terminal/ui/controller/register_backend.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/views/qt_window_keys.h"
#include "terminal/updates/update_controller.h"

#include <memory>
#include <optional>

class QWindow;

namespace revodivi::host {

class Updater;

/// The one place that builds what the register needs, once: the seams to
/// the host, the platform and the backend, the stores over them, and the
/// register controller on top. Everything lives as long as this object.
class TerminalComposition {
public:
    TerminalComposition(const CommandBridge& commands, EventBridge& events, Updater* updater,
                        const AppSettings& settings, QWindow* window);
    TerminalComposition(const TerminalComposition&) = delete;
    TerminalComposition& operator=(const TerminalComposition&) = delete;
    ~TerminalComposition();

    [[nodiscard]] ui::RegisterController& controller() { return *m_controller; }
    [[nodiscard]] updates::UpdateController& updates() { return *m_updates; }
    [[nodiscard]] backend::BackendClient& backendClient() { return m_client; }
    /// None when the build has no update endpoint.
    [[nodiscard]] updates::UpdaterPort* updater() { return m_updater ? &*m_updater : nullptr; }
    [[nodiscard]] core::Scheduler& scheduler() { return m_scheduler; }
    [[nodiscard]] platform::Reachability& reachability() { return m_reachability; }
    [[nodiscard]] platform::WindowFocus& focus() { return m_focus; }
    [[nodiscard]] state::HostBridge& hostBridge() { return m_bridge; }
    [[nodiscard]] state::HostEvents& hostEvents() { return m_events; }

private:
    CommandHostBridge m_bridge;
    BridgeHostEvents m_events;
    core::QtScheduler m_scheduler;
    platform::QtReachability m_reachability;
    platform::QtWindowFocus m_focus;
    ui::QtWindowKeys m_keys;
    SystemUuids m_uuids;
    backend::BackendClient m_client;
    ui::ClientRegisterBackend m_registerBackend;
    state::TerminalSaleStore m_saleStore;
    state::ClientSaleBackend m_saleBackend;
    state::SaleQueue m_queue;
    state::OfferAttemptStore m_attempts;
    state::ClientOfferBackend m_offers;
    state::DraftStore m_drafts;
    state::CatalogueCache m_catalogue;
    state::CredentialAccess m_credentials;
    ui::SettingsLocaleStore m_locale;
    std::optional<HostUpdaterPort> m_updater;
    std::unique_ptr<ui::RegisterController> m_controller;
    std::unique_ptr<updates::UpdateController> m_updates;
};

} // namespace revodivi::host

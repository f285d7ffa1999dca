#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace revodivi::core {
class Scheduler;
}
namespace revodivi::domain {
class UuidSource;
}
namespace revodivi::platform {
class Reachability;
class WindowFocus;
class WindowKeys;
} // namespace revodivi::platform
namespace revodivi::state {
class CatalogueCache;
class CredentialAccess;
class DraftStore;
class HostBridge;
class HostEvents;
class OfferAttemptStore;
class OfferBackend;
class SaleQueue;
} // namespace revodivi::state

namespace revodivi::ui {

class LocaleStore;
class RegisterBackend;

/// Every seam the register reaches the world through. The composition root
/// builds the real ones once; tests hand in fakes.
struct RegisterServices {
    /// Null when the register runs without the native host (a preview).
    state::HostBridge* host = nullptr;
    state::HostEvents* events = nullptr;
    /// The shell's application-version query; empty without the host.
    std::function<std::optional<QString>()> appVersion;

    RegisterBackend& backend;
    state::SaleQueue& queue;
    state::OfferAttemptStore& attempts;
    state::OfferBackend& offers;
    state::DraftStore& drafts;
    state::CatalogueCache& catalogue;
    state::CredentialAccess& credentials;
    LocaleStore& localeStore;
    /// New ids for manual items and sales.
    domain::UuidSource& uuids;

    core::Scheduler& scheduler;
    platform::Reachability& reachability;
    platform::WindowFocus& focus;
    platform::WindowKeys& keys;
};

} // namespace revodivi::ui

#pragma once

#include "core/scheduler.h"
#include "terminal/domain/json_number.h"
#include "terminal/domain/offer_details.h"
#include "terminal/state/offer_attempt.h"
#include "terminal/state/offer_replay.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace revodivi::domain {
class UuidSource;
}
namespace revodivi::state {
class OfferAttemptStore;
}

namespace revodivi::ui {

/// The backend's preview of an offer on the basket; member names as on the wire.
struct OfferPreview {
    std::string currency;
    domain::JsonNumber discount_minor = 0;
    domain::JsonNumber net_minor = 0;
};

/// Everything the panel shows; dropped with the panel.
struct OfferPanelState {
    QString codeText;
    bool partOnly = false;
    QString eligibleText;
    QString freeItemText;
    std::optional<domain::OfferDetails> details;
    bool inspecting = false;
    std::optional<OfferPreview> preview;
    /// The request, customer and device the preview was asked for.
    QString previewFingerprint;
    bool previewing = false;
    std::optional<state::OfferAttempt> activeAttempt;
    state::AttemptsDocument savedAttempts;
    bool attemptsLoaded = false;
    bool saving = false;
    std::optional<QString> error;
    std::optional<QString> storageError;
    int retryCount = 0;
    /// A confirmation belongs to the sale on screen; false once a saved
    /// attempt was resumed.
    bool saleOnScreen = true;
};

/// What the offer panel reaches the world through.
struct OfferPanelSeams {
    state::OfferBackend& backend;
    state::OfferAttemptStore& attempts;
    core::Scheduler& scheduler;
    domain::UuidSource& uuids;
};

/// What the offer panel asks of the register.
struct OfferPanelHooks {
    /// Refuses while look-ups run; otherwise takes the register's lock.
    std::function<bool()> beginConfirm;
    std::function<void(bool held)> setLock;
    std::function<void()> close;
    std::function<void(state::OfferResult result, bool saleOnScreen)> completed;
};

} // namespace revodivi::ui

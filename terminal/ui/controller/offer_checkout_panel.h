#pragma once

#include "core/scheduler.h"
#include "terminal/domain/json_number.h"
#include "terminal/domain/offer_details.h"
#include "terminal/domain/offer_request.h"
#include "terminal/state/offer_attempt.h"
#include "terminal/state/offer_replay.h"
#include "terminal/ui/controller/register_field.h"
#include "terminal/ui/controller/register_state.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

/// The offer checkout: looks the code up, previews the saving on the basket
/// and confirms the offer's use exactly once. Every confirmation is saved as
/// an attempt before it is sent; an attempt whose answer was lost stays
/// unresolved, keeps the register locked, and is retried (asking the backend
/// for the recorded result first) or cancelled, never guessed.
class OfferCheckoutPanel : public QObject {
    Q_OBJECT

public:
    struct Seams {
        state::OfferBackend& backend;
        state::OfferAttemptStore& attempts;
        core::Scheduler& scheduler;
        domain::UuidSource& uuids;
    };

    /// What the panel asks of the register.
    struct Hooks {
        /// Refuses while look-ups run; otherwise takes the register's lock.
        std::function<bool()> beginConfirm;
        std::function<void(bool held)> setLock;
        std::function<void()> close;
        std::function<void(state::OfferResult result, bool saleOnScreen)> completed;
    };

    OfferCheckoutPanel(const RegisterState& register_, Seams seams, Hooks hooks,
                       QObject* parent = nullptr);
    ~OfferCheckoutPanel() override;

    OfferCheckoutPanel(const OfferCheckoutPanel&) = delete;
    OfferCheckoutPanel& operator=(const OfferCheckoutPanel&) = delete;

    [[nodiscard]] const OfferPanelState& state() const { return m_state; }

    /// Loads the saved attempts, inspects the code and previews, once each.
    void open();
    /// The register changed: runs again whatever those fields feed.
    void registerChanged(RegisterFields fields);

    // Derived values.
    [[nodiscard]] std::optional<domain::OfferRequest> request() const;
    [[nodiscard]] std::optional<domain::OfferRequest>
    requestWith(const std::optional<domain::OfferDetails>& details) const;
    [[nodiscard]] QString fingerprint() const;
    [[nodiscard]] QString fingerprintWith(const std::optional<domain::OfferDetails>& details) const;
    /// The saved attempt was made for the sale on screen: same offer code,
    /// total and catalogue lines.
    [[nodiscard]] bool isSaleOnScreen(const state::OfferAttempt& attempt) const;
    /// The preview when it was made for exactly the current inputs.
    [[nodiscard]] const OfferPreview* currentPreview() const;
    [[nodiscard]] bool customerMatches() const;
    [[nodiscard]] bool catalogueRefusal() const;
    [[nodiscard]] std::vector<state::OfferAttempt> thisRegistersAttempts() const;
    [[nodiscard]] bool anotherAttemptWaiting() const;
    [[nodiscard]] std::string displayCurrency() const;
    [[nodiscard]] domain::JsonNumber displayTotal() const;
    [[nodiscard]] bool confirmable() const;
    /// The primary button is enabled.
    [[nodiscard]] bool canConfirm() const;
    [[nodiscard]] bool canCancel() const;
    [[nodiscard]] bool canResume() const;
    /// "Check again" after a failed inspection or preview.
    [[nodiscard]] bool canCheckAgain() const;
    /// The panel can be closed: nothing is being saved or waits unresolved.
    [[nodiscard]] bool canRemove() const;
    /// The offer is weighed against the sale on screen: its details are in,
    /// for this customer, and no saved confirmation is open.
    [[nodiscard]] bool considersSale() const;
    /// Refused for want of catalogue items in the basket.
    [[nodiscard]] bool showsCatalogueRefusal() const;
    /// Nothing to buy yet: a purchase must be added first.
    [[nodiscard]] bool showsAddPurchase() const;
    /// The cashier checks the eligible amount (and a free item) by hand.
    [[nodiscard]] bool showsEligibility() const;
    [[nodiscard]] bool canEditEligibility() const;

    // The cashier's actions.
    void setCodeText(const QString& text);
    /// Also fills the eligible amount with the whole total.
    void setPartOnly(bool partOnly);
    void setEligibleText(const QString& text);
    void setFreeItemText(const QString& text);
    void tryAgain();
    QCoro::Task<> confirm();
    QCoro::Task<> cancel();
    void resume(const state::OfferAttempt& attempt);
    void remove();

signals:
    void changed();

private:
    [[nodiscard]] QString inspectionKey() const;
    [[nodiscard]] QString previewKey() const;
    [[nodiscard]] std::string localeWord() const;
    [[nodiscard]] std::optional<std::string> selectedCustomerId() const;
    [[nodiscard]] const backend::DeviceCredentials* credentials() const;
    [[nodiscard]] QString failureText(const backend::BackendError& failure) const;

    /// Starts again each step whose inputs changed since its last run.
    void rerunChanged();
    QCoro::Task<> loadAttempts(std::shared_ptr<bool> alive);
    void startInspection();
    QCoro::Task<> inspect(std::uint64_t run, std::shared_ptr<bool> alive);
    void startPreview();
    QCoro::Task<> preview(std::uint64_t run, QString fingerprint, std::shared_ptr<bool> alive);
    void cancelTimer(std::optional<core::Scheduler::TimerId>& timer);
    void finishFlow();

    const RegisterState& m_register;
    Seams m_seams;
    Hooks m_hooks;
    OfferPanelState m_state;
    bool m_inFlight = false;

    std::uint64_t m_loadRun = 0;
    std::uint64_t m_inspectionRun = 0;
    std::uint64_t m_previewRun = 0;
    std::optional<core::Scheduler::TimerId> m_inspectionTimer;
    std::optional<core::Scheduler::TimerId> m_previewTimer;
    std::optional<QString> m_lastLoadKey;
    std::optional<QString> m_lastInspectionKey;
    std::optional<QString> m_lastPreviewKey;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace revodivi::ui

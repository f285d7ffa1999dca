#pragma once

#include "core/scheduler.h"
#include "terminal/domain/json_number.h"
#include "terminal/state/offer_attempt.h"
#include "terminal/ui/controller/offer_confirmation.h"
#include "terminal/ui/controller/offer_panel_rules.h"
#include "terminal/ui/controller/offer_panel_state.h"
#include "terminal/ui/controller/register_field.h"
#include "terminal/ui/controller/register_state.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace revodivi::ui {

/// The offer checkout: looks the code up and previews the saving on the
/// basket, each again when its inputs change, and holds what the cashier
/// typed. What it derives and allows is in OfferPanelRules, which it offers
/// as canX() and showsX(); the confirmation is OfferConfirmation, reached
/// through confirmation().
class OfferCheckoutPanel : public QObject {
    Q_OBJECT

public:
    using Seams = OfferPanelSeams;
    /// What the panel asks of the register.
    using Hooks = OfferPanelHooks;

    OfferCheckoutPanel(const RegisterState& registerState, Seams seams, Hooks hooks,
                       QObject* parent = nullptr);
    ~OfferCheckoutPanel() override;

    OfferCheckoutPanel(const OfferCheckoutPanel&) = delete;
    OfferCheckoutPanel& operator=(const OfferCheckoutPanel&) = delete;

    [[nodiscard]] const OfferPanelState& state() const { return m_state; }

    /// Loads the saved attempts, inspects the code and previews, once each.
    void open();
    /// The register changed: runs again whatever those fields feed.
    void registerChanged(RegisterFields fields);

    /// Confirms, cancels or resumes an attempt, and checks again.
    [[nodiscard]] OfferConfirmation& confirmation() { return m_confirmation; }

    // The figures and rules the offer views ask (see offer_panel_rules.h).
    [[nodiscard]] const OfferPreview* currentPreview() const { return m_rules.currentPreview(); }
    [[nodiscard]] std::vector<state::OfferAttempt> thisRegistersAttempts() const {
        return m_rules.thisRegistersAttempts();
    }
    [[nodiscard]] bool anotherAttemptWaiting() const { return m_rules.anotherAttemptWaiting(); }
    [[nodiscard]] std::string displayCurrency() const { return m_rules.displayCurrency(); }
    [[nodiscard]] domain::JsonNumber displayTotal() const { return m_rules.displayTotal(); }
    [[nodiscard]] bool canConfirm() const { return m_rules.canConfirm(); }
    [[nodiscard]] bool canCancel() const { return m_rules.canCancel(); }
    [[nodiscard]] bool canResume() const { return m_rules.canResume(); }
    [[nodiscard]] bool canCheckAgain() const { return m_rules.canCheckAgain(); }
    [[nodiscard]] bool canRemove() const { return m_rules.canRemove(); }
    [[nodiscard]] bool showsCatalogueRefusal() const { return m_rules.showsCatalogueRefusal(); }
    [[nodiscard]] bool showsAddPurchase() const { return m_rules.showsAddPurchase(); }
    [[nodiscard]] bool showsEligibility() const { return m_rules.showsEligibility(); }
    [[nodiscard]] bool canEditEligibility() const { return m_rules.canEditEligibility(); }
    [[nodiscard]] std::optional<QString> problem() const { return m_rules.problem(); }
    [[nodiscard]] bool showsCheckAgain() const { return m_rules.showsCheckAgain(); }
    [[nodiscard]] bool showsInspecting() const { return m_rules.showsInspecting(); }
    [[nodiscard]] bool showsCodeField() const { return m_rules.showsCodeField(); }
    [[nodiscard]] std::vector<state::OfferAttempt> resumableAttempts() const {
        return m_rules.resumableAttempts();
    }

    // The cashier's actions.
    void setCodeText(const QString& text);
    /// Also fills the eligible amount with the whole total.
    void setPartOnly(bool partOnly);
    void setEligibleText(const QString& text);
    void setFreeItemText(const QString& text);
    /// Closes the panel unless an attempt is being saved or waits unresolved.
    void remove();
    // The confirmation's actions, for callers that drive the panel whole.
    void tryAgain() { m_confirmation.tryAgain(); }
    QCoro::Task<> confirm() { return m_confirmation.confirm(); }
    QCoro::Task<> cancel() { return m_confirmation.cancel(); }
    void resume(const state::OfferAttempt& attempt) { m_confirmation.resume(attempt); }

signals:
    void changed();

private:
    [[nodiscard]] QString inspectionKey() const;
    [[nodiscard]] QString previewKey() const;

    /// Starts again each step whose inputs changed since its last run.
    void rerunChanged();
    QCoro::Task<> loadAttempts(std::shared_ptr<bool> alive);
    void startInspection();
    QCoro::Task<> inspect(std::uint64_t run, std::shared_ptr<bool> alive);
    void startPreview();
    QCoro::Task<> preview(std::uint64_t run, QString fingerprint, std::shared_ptr<bool> alive);
    void cancelTimer(std::optional<core::Scheduler::TimerId>& timer);

    const RegisterState& m_register;
    Seams m_seams;
    Hooks m_hooks;
    OfferPanelState m_state;
    OfferPanelRules m_rules;
    OfferConfirmation m_confirmation;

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

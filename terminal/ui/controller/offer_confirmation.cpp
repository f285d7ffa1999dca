#include "terminal/ui/controller/offer_confirmation.h"

#include "terminal/domain/json_fields.h"
#include "terminal/domain/offer_text.h"
#include "terminal/domain/uuid.h"
#include "terminal/state/offer_attempt_store.h"
#include "terminal/state/queued_sale.h"
#include "terminal/ui/controller/offer_panel_rules.h"
#include "terminal/ui/text/register_texts.h"

#include <chrono>

namespace revodivi::ui {

namespace {

constexpr auto kOfferChanged = "OFFER_CHANGED";

} // namespace

OfferConfirmation::OfferConfirmation(const RegisterState& registerState,
                                     OfferPanelState& panelState, const OfferPanelRules& rules,
                                     OfferPanelSeams seams, const OfferPanelHooks& hooks,
                                     Panel panel)
    : m_register(registerState)
    , m_state(panelState)
    , m_rules(rules)
    , m_seams(seams)
    , m_hooks(hooks)
    , m_panel(std::move(panel)) {}

OfferConfirmation::~OfferConfirmation() {
    *m_alive = false;
}

void OfferConfirmation::tryAgain() {
    ++m_state.retryCount;
    m_panel.rerun();
    m_panel.changed();
}

void OfferConfirmation::finish() {
    m_inFlight = false;
    m_state.saving = false;
    // An unresolved attempt keeps the register locked until it is settled.
    m_hooks.setLock(m_state.activeAttempt.has_value());
    m_panel.rerun();
    m_panel.changed();
}

QCoro::Task<> OfferConfirmation::confirm() {
    // Set and tested at once, so a double click confirms once.
    if (m_inFlight || !m_rules.canConfirm() || !m_hooks.beginConfirm())
        co_return;
    const auto* present = m_rules.credentials();
    if (present == nullptr) {
        m_hooks.setLock(false);
        co_return;
    }
    const backend::DeviceCredentials device = *present;
    const std::shared_ptr<bool> alive = m_alive;
    m_inFlight = true;
    m_state.saving = true;
    m_state.error.reset();
    m_hooks.setLock(true);
    m_panel.changed();

    std::optional<backend::BackendError> failure;
    // A new confirmation is saved before anything is sent.
    if (!m_state.activeAttempt) {
        // Measured against the offer as it was inspected when confirmed: a
        // re-inspection during the save (the network or the language changed)
        // drops the details but changes nothing the cashier confirmed.
        const std::optional<domain::OfferDetails> confirmedDetails = m_state.details;
        const QString remembered = m_rules.fingerprintWith(confirmedDetails);
        const state::OfferAttempt attempt{
            .currency = m_register.currency.value_or(std::string()),
            .id = domain::newUuidV4(m_seams.uuids),
            .merchantId = device.merchantId,
            .deviceId = device.deviceId,
            .createdAt =
                state::formatUtcMillis(std::chrono::time_point_cast<std::chrono::milliseconds>(
                    m_seams.scheduler.wallNow())),
            .request = *m_rules.request()};
        const auto added = co_await m_seams.attempts.addAttempt(attempt);
        if (!*alive)
            co_return;
        if (!added) {
            m_state.error = text(m_register.locale, domain::OfferText::storage);
            finish();
            co_return;
        }
        m_state.activeAttempt = attempt;
        m_panel.changed();
        // The basket stays editable while the attempt is saved: what was
        // confirmed is what was saved, and the cashier is told it changed.
        if (m_rules.fingerprintWith(confirmedDetails) != remembered)
            failure = backend::checkFailure(kOfferChanged);
    }
    std::optional<state::OfferResult> result;
    if (!failure) {
        auto replayed =
            co_await state::replayAttempt(m_seams.backend, device, *m_state.activeAttempt);
        if (!*alive)
            co_return;
        if (!replayed) {
            failure = replayed.error();
        } else {
            const auto removed = co_await m_seams.attempts.removeAttempt(m_state.activeAttempt->id);
            if (!*alive)
                co_return;
            if (!removed)
                failure = backend::checkFailure(removed.error());
            else
                result = std::move(*replayed);
        }
    }
    if (result) {
        m_state.activeAttempt.reset();
        finish();
        m_hooks.completed(std::move(*result), m_state.saleOnScreen);
        co_return;
    }
    m_state.error = m_rules.failureText(*failure) + u' ' +
                    text(m_register.locale, domain::OfferText::unresolved);
    finish();
}

QCoro::Task<> OfferConfirmation::cancel() {
    if (m_inFlight || !m_register.online || !m_state.activeAttempt)
        co_return;
    const auto* present = m_rules.credentials();
    if (present == nullptr)
        co_return;
    const backend::DeviceCredentials device = *present;
    const std::shared_ptr<bool> alive = m_alive;
    const std::string id = m_state.activeAttempt->id;
    m_inFlight = true;
    m_state.saving = true;
    m_state.error.reset();
    m_hooks.setLock(true);
    m_panel.changed();
    state::Json parameters = state::Json::object();
    parameters["p_idempotency_key"] = id;
    const auto answer = co_await m_seams.backend.callOfferProcedure(
        device, backend::OfferProcedure::Cancel, std::move(parameters));
    if (!*alive)
        co_return;
    bool removed = false;
    if (answer) {
        const auto dropped = co_await m_seams.attempts.removeAttempt(id);
        if (!*alive)
            co_return;
        removed = dropped.has_value();
    }
    if (!removed) {
        m_state.error = text(m_register.locale, domain::OfferText::unresolved);
        finish();
        co_return;
    }
    m_state.activeAttempt.reset();
    finish();
    // Recorded after all: it completes like a confirmation.
    const state::Json& json = answer->json;
    if (domain::readText(json, "status") == "recorded" && json.contains("result"))
        m_hooks.completed(state::OfferResult{json.at("result")}, m_state.saleOnScreen);
    else
        m_hooks.close();
}

void OfferConfirmation::resume(const state::OfferAttempt& attempt) {
    if (m_register.lookupBusy() || !m_hooks.beginConfirm())
        return;
    // The attempt of the sale still on screen (restored with its offer after
    // a restart) ends that sale when it resolves, as an answered confirmation
    // does; any other saved attempt leaves the sale on screen alone.
    m_state.saleOnScreen = m_rules.isSaleOnScreen(attempt);
    m_state.activeAttempt = attempt;
    m_state.codeText = QString::fromStdString(attempt.request.p_offer_code);
    m_state.preview.reset();
    m_state.error = text(m_register.locale, domain::OfferText::unresolved);
    m_hooks.setLock(true);
    m_panel.rerun();
    m_panel.changed();
}

} // namespace revodivi::ui

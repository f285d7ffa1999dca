#include "terminal/ui/controller/pairing_flow.h"

#include "core/detached_task.h"
#include "terminal/state/credential_access.h"
#include "terminal/state/draft_store.h"
#include "terminal/state/offer_attempt_store.h"
#include "terminal/state/sale_queue.h"
#include "terminal/ui/controller/cashier_text.h"
#include "terminal/ui/controller/catalogue_flow.h"
#include "terminal/ui/controller/demo_data.h"
#include "terminal/ui/controller/history_flow.h"
#include "terminal/ui/controller/input_limits.h"
#include "terminal/ui/controller/register_backend.h"
#include "terminal/ui/controller/register_services.h"
#include "terminal/ui/controller/register_writer.h"

namespace revodivi::ui {

PairingFlow::PairingFlow(RegisterWriter& writer, const RegisterServices& services,
                         CatalogueFlow& catalogue, HistoryFlow& history)
    : m_writer(writer)
    , m_services(services)
    , m_catalogue(catalogue)
    , m_history(history) {}

void PairingFlow::setPairCode(const QString& typed) {
    // Normalised before it is cut, so a pasted code with spaces still fits.
    const QString code = normalisePairCode(typed, kMaxPairCodeInput);
    if (code == m_writer.state().pairCode)
        return;
    m_writer.fields().pairCode = code;
    m_writer.mark(RegisterField::pairCode);
}

QCoro::Task<> PairingFlow::pair() {
    const RegisterState& state = m_writer.state();
    RegisterState& fields = m_writer.fields();
    if (state.actionLock)
        co_return;
    // Pairing needs the native host's secure storage.
    if (state.storageLocked || m_services.host == nullptr) {
        m_writer.setMessage(TextKey::nativeRequired);
        co_return;
    }
    {
        RegisterWriter::Batch batch(m_writer);
        fields.actionLock = true;
        fields.pairingBusy = true;
        fields.message.reset();
        m_writer.mark(RegisterFields(RegisterField::actionLock) | RegisterField::pairingBusy |
                      RegisterField::message);
    }
    // The code exactly as held, upper case and dashes included.
    const auto paired = co_await m_services.backend.pairDevice(state.pairCode);
    // Saved before anything changes on screen.
    bool saved = false;
    if (paired) {
        const auto stored = co_await m_services.credentials.saveCredentials(*paired);
        saved = stored.has_value();
    }

    RegisterWriter::Batch batch(m_writer);
    if (saved) {
        fields.demoMode = false;
        fields.merchantName.reset();
        fields.verification = Verification::Checking;
        fields.credentials = *paired;
        clearOpenSale();
        forgetMerchant();
        fields.pairCode.clear();
        fields.offerCode.reset();
        m_writer.mark(RegisterFields(RegisterField::demoMode) | RegisterField::merchantName |
                      RegisterField::verification | RegisterField::credentials |
                      RegisterField::pairCode | RegisterField::offerCode);
    } else {
        m_writer.setMessage(TextKey::pairError);
    }
    // The lock goes with the field changes, so the autosave that follows
    // writes the new pairing's empty draft.
    fields.pairingBusy = false;
    fields.actionLock = false;
    m_writer.mark(RegisterFields(RegisterField::pairingBusy) | RegisterField::actionLock);
}

QCoro::Task<> PairingFlow::unpair() {
    const RegisterState& state = m_writer.state();
    RegisterState& fields = m_writer.fields();
    // Not while an offer, another flow or a look-up is running.
    if (state.offerCode || state.actionLock || state.busyCount > 0)
        co_return;
    m_writer.setActionLock(true);

    // Refused while anything unsent would be left behind.
    bool refused = state.storageLocked;
    bool failed = false;
    if (!refused && presentCredentials(state.credentials) != nullptr) {
        const auto attempts = co_await m_services.attempts.loadAttempts();
        failed = !attempts;
        refused = attempts && !attempts->empty();
    }
    if (!refused && !failed) {
        const auto queued = co_await m_services.queue.list();
        failed = !queued;
        refused = queued && !queued->empty();
    }
    // The stored draft goes first, then the stored credentials. A catalogue
    // answer still on its way is dropped first, so its rename cannot write
    // the credentials back after they are cleared.
    if (!refused && !failed) {
        m_catalogue.dropPendingAnswer();
        const auto draftCleared = co_await m_services.drafts.clearDraft();
        failed = !draftCleared;
        if (!failed) {
            const auto credentialsCleared = co_await m_services.credentials.clearCredentials();
            failed = !credentialsCleared;
        }
    }

    RegisterWriter::Batch batch(m_writer);
    if (refused) {
        m_writer.setMessage(TextKey::switchBlocked);
    } else if (failed) {
        // Still paired: the refresh dropped above runs again.
        m_writer.setMessage(TextKey::switchError);
        core::launchDetached(m_catalogue.refresh());
    } else {
        fields.credentials = CredentialsAbsent{};
        fields.demoMode = false;
        fields.merchantName.reset();
        fields.verification = Verification::Idle;
        fields.products.clear();
        fields.rule = emptyRule();
        clearOpenSale();
        forgetMerchant();
        fields.message.reset();
        m_writer.mark(RegisterFields(RegisterField::credentials) | RegisterField::demoMode |
                      RegisterField::merchantName | RegisterField::verification |
                      RegisterField::catalogue | RegisterField::message);
    }
    fields.actionLock = false;
    m_writer.mark(RegisterField::actionLock);
}

void PairingFlow::enterDemoMode() {
    const RegisterState& state = m_writer.state();
    if (presentCredentials(state.credentials) != nullptr || state.demoMode)
        return;
    m_writer.fields().demoMode = true;
    m_writer.mark(RegisterField::demoMode);
}

void PairingFlow::clearOpenSale() {
    m_writer.endSaleOnScreen();
    RegisterState& fields = m_writer.fields();
    fields.manualName.clear();
    fields.manualPrice.clear();
    fields.lookup.clear();
    m_writer.mark(RegisterFields(RegisterField::manualItem) | RegisterField::lookup);
}

void PairingFlow::forgetMerchant() {
    // What one merchant's register showed is not another's: searches and
    // history pages still on their way are dropped with it.
    RegisterState& fields = m_writer.fields();
    ++fields.lookupToken;
    fields.candidates.clear();
    fields.hasMoreCandidates = false;
    fields.lastQuery.clear();
    fields.pointsSheetOpen = false;
    m_writer.mark(RegisterFields(RegisterField::candidates) | RegisterField::pointsSheet);
    m_history.forget();
}

} // namespace revodivi::ui

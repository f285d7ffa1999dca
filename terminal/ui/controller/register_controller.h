#pragma once

#include "terminal/state/offer_replay.h"
#include "terminal/ui/controller/catalogue_flow.h"
#include "terminal/ui/controller/connection_status.h"
#include "terminal/ui/controller/entry_flow.h"
#include "terminal/ui/controller/history_flow.h"
#include "terminal/ui/controller/host_requests.h"
#include "terminal/ui/controller/pairing_flow.h"
#include "terminal/ui/controller/register_field.h"
#include "terminal/ui/controller/register_loops.h"
#include "terminal/ui/controller/register_rules.h"
#include "terminal/ui/controller/register_services.h"
#include "terminal/ui/controller/register_state.h"
#include "terminal/ui/controller/register_storage.h"
#include "terminal/ui/controller/register_writer.h"
#include "terminal/ui/controller/sale_figures.h"
#include "terminal/ui/controller/sale_flow.h"
#include "terminal/ui/text/text_key.h"

#include <QObject>

#include <memory>

namespace revodivi::ui {

class OfferCheckoutPanel;
class ScannerInputController;

/// The single owner of the register's working state. Every screen is a view
/// of state() and asks the rules below; every change goes through a flow
/// (pairing(), entries(), sale(), history(), ...) or the small changes here,
/// and is announced with changed(), once per batch of changes. Runs on the
/// interface thread; the seams it is given must outlive it, and it must
/// outlive the flows it starts (it lives as long as the window).
class RegisterController : public QObject {
    Q_OBJECT

public:
    explicit RegisterController(RegisterServices services, QObject* parent = nullptr);
    ~RegisterController() override;

    RegisterController(const RegisterController&) = delete;
    RegisterController& operator=(const RegisterController&) = delete;

    [[nodiscard]] const RegisterState& state() const { return m_writer.state(); }
    [[nodiscard]] bool hostPresent() const { return m_services.host != nullptr; }
    /// The open offer panel: while an offer code is set, the register is
    /// paired and the store currency is known; null otherwise.
    [[nodiscard]] OfferCheckoutPanel* offerPanel() const { return m_offerPanel; }

    // The flows.
    [[nodiscard]] RegisterStorage& storage() { return m_storage; }
    [[nodiscard]] CatalogueFlow& catalogue() { return m_catalogue; }
    [[nodiscard]] RegisterLoops& loops() { return m_loops; }
    [[nodiscard]] PairingFlow& pairing() { return m_pairing; }
    [[nodiscard]] EntryFlow& entries() { return m_entries; }
    [[nodiscard]] SaleFlow& sale() { return m_sale; }
    [[nodiscard]] HistoryFlow& history() { return m_history; }
    [[nodiscard]] HostRequests& host() { return m_host; }

    // The rules the views ask (see register_rules.h).
    [[nodiscard]] ConnectionStatus connectionStatus() const;
    [[nodiscard]] Tone connectionTone() const;
    [[nodiscard]] ConnectionTexts connectionTexts() const;
    /// The message line uses its error style.
    [[nodiscard]] bool messageIsError() const;
    /// What the sale on screen adds up to, now.
    [[nodiscard]] SaleFigures figures() const { return m_sale.figures(); }
    [[nodiscard]] bool canCheckout() const { return rules::canCheckout(state(), figures()); }
    [[nodiscard]] bool saleOpen() const { return rules::saleOpen(state()); }
    [[nodiscard]] bool canInstall() const { return rules::canInstall(state()); }
    [[nodiscard]] bool canPair() const { return rules::canPair(state()); }
    [[nodiscard]] bool canUnpair() const { return rules::canUnpair(state()); }
    [[nodiscard]] bool canAddManualItem() const { return rules::canAddManualItem(state()); }
    [[nodiscard]] bool canEditManualAmount() const { return rules::canEditManualAmount(state()); }
    [[nodiscard]] bool canEditSale() const { return rules::canEditSale(state()); }
    [[nodiscard]] bool canFind() const { return rules::canFind(state()); }
    [[nodiscard]] bool canLoadMoreCustomers() const { return rules::canLoadMoreCustomers(state()); }
    [[nodiscard]] bool canEditDiscount() const { return rules::canEditDiscount(state()); }
    [[nodiscard]] bool canUseReserved() const { return rules::canUseReserved(state()); }
    [[nodiscard]] bool canRequestScanner() const { return rules::canRequestScanner(state()); }
    [[nodiscard]] bool canOpenOffer() const { return rules::canOpenOffer(state()); }
    [[nodiscard]] bool canOpenHistory() const { return rules::canOpenHistory(state()); }
    [[nodiscard]] bool canLeaveExpanded() const { return rules::canLeaveExpanded(state()); }
    [[nodiscard]] bool showsOfferPanel() const { return rules::showsOfferPanel(state()); }
    [[nodiscard]] bool showsSaleSummary() const { return rules::showsSaleSummary(state()); }
    [[nodiscard]] bool showsSelectedCustomer() const {
        return rules::showsSelectedCustomer(state());
    }
    [[nodiscard]] bool showsCustomerLookup() const { return rules::showsCustomerLookup(state()); }
    [[nodiscard]] bool showsVerifiedCustomer() const {
        return rules::showsVerifiedCustomer(state());
    }
    [[nodiscard]] bool showsHistorySheet() const { return rules::showsHistorySheet(state()); }
    [[nodiscard]] bool showsHistorySpinner() const { return rules::showsHistorySpinner(state()); }
    [[nodiscard]] bool showsHistoryEmpty() const { return rules::showsHistoryEmpty(state()); }
    [[nodiscard]] bool showsLoadMoreHistory() const { return rules::showsLoadMoreHistory(state()); }
    [[nodiscard]] bool showsReversal() const { return rules::showsReversal(state()); }
    [[nodiscard]] bool canUseHistorySheet() const { return rules::canUseHistorySheet(state()); }
    [[nodiscard]] bool canLoadMoreHistory() const { return rules::canLoadMoreHistory(state()); }
    [[nodiscard]] bool canActOnSavedSale() const { return rules::canActOnSavedSale(state()); }
    [[nodiscard]] bool canSubmitReversal() const { return rules::canSubmitReversal(state()); }

    /// Reads the stored locale, then restores the register and starts the
    /// loops. Call once, after the views are connected.
    void start();

    // Small changes of the register's own.
    void toggleLocale();
    void setMessage(TextKey key);
    void setMessageText(QString text);
    void clearMessage();
    void setActionLock(bool held);
    void setPointsSheetOpen(bool open);
    /// Opens the offer panel without a code, for one to be typed.
    void openOfferPanel();

signals:
    void changed(ui::RegisterFields fields);
    /// A sale was chosen for reversal: its reason field takes the keyboard.
    void reversalChosen();
    /// The open offer panel's own state changed.
    void offerPanelChanged();
    /// A manual item was added: the amount field takes the keyboard again.
    void manualItemAdded();

private:
    /// What follows a round of changes: the stored locale, the catalogue,
    /// the loops, the draft and the offer panel.
    void react(RegisterFields fields);
    void setOnline(bool online);

    // Hosting the offer panel.
    /// Opens or drops the panel to match the register's fields.
    void syncOfferPanel();
    [[nodiscard]] bool tryBeginOfferConfirm();
    void closeOfferPanel();
    void completeOffer(const state::OfferResult& result, bool saleOnScreen);

    RegisterServices m_services;
    RegisterWriter m_writer;
    RegisterStorage m_storage;
    CatalogueFlow m_catalogue;
    RegisterLoops m_loops;
    HistoryFlow m_history;
    PairingFlow m_pairing;
    EntryFlow m_entries;
    SaleFlow m_sale;
    HostRequests m_host;
    std::unique_ptr<ScannerInputController> m_scanner;
    /// A child of this controller; dropped with deleteLater when it closes.
    OfferCheckoutPanel* m_offerPanel = nullptr;
};

} // namespace revodivi::ui

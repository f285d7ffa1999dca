#pragma once

#include "core/repeating_timer.h"
#include "terminal/state/offer_replay.h"
#include "terminal/state/sale_queue.h"
#include "terminal/ui/controller/connection_status.h"
#include "terminal/ui/controller/register_field.h"
#include "terminal/ui/controller/register_services.h"
#include "terminal/ui/controller/register_state.h"
#include "terminal/ui/controller/sale_figures.h"
#include "terminal/ui/text/text_key.h"

#include <QCoroTask>
#include <QObject>
#include <QPromise>

#include <chrono>
#include <cstdint>
#include <memory>

namespace revodivi::ui {

class OfferCheckoutPanel;
class ScannerInputController;

/// The single owner of the register's working state. Every screen is a view
/// of state(); every flow changes it through the operations below and
/// announces what changed with changed(). Runs on the interface thread; the
/// seams it is given must outlive it, and it must outlive the flows it
/// starts (it lives as long as the window).
class RegisterController : public QObject {
    Q_OBJECT

public:
    explicit RegisterController(RegisterServices services, QObject* parent = nullptr);
    ~RegisterController() override;

    RegisterController(const RegisterController&) = delete;
    RegisterController& operator=(const RegisterController&) = delete;

    [[nodiscard]] const RegisterState& state() const { return m_state; }
    [[nodiscard]] bool hostPresent() const { return m_services.host != nullptr; }
    /// The open offer panel: while an offer code is set, the register is
    /// paired and the store currency is known; null otherwise.
    [[nodiscard]] OfferCheckoutPanel* offerPanel() const { return m_offerPanel; }

    // Derived values.
    [[nodiscard]] bool saleOpen() const;
    [[nodiscard]] bool canInstall() const;
    [[nodiscard]] ConnectionStatus connectionStatus() const;
    [[nodiscard]] Tone connectionTone() const;
    [[nodiscard]] ConnectionTexts connectionTexts() const;
    /// The connection strip's action (unpairing) is offered.
    [[nodiscard]] bool canUnpair() const;
    /// The pairing screen's pair button is enabled.
    [[nodiscard]] bool canPair() const;
    /// The message line uses its error style.
    [[nodiscard]] bool messageIsError() const;
    /// What the sale on screen adds up to, now.
    [[nodiscard]] SaleFigures figures() const;
    /// The checkout button is enabled.
    [[nodiscard]] bool canCheckout() const;
    /// The manual form's add button is enabled.
    [[nodiscard]] bool canAddManualItem() const;
    /// The look-up's find button is enabled.
    [[nodiscard]] bool canFind() const;
    /// The points discount field takes typing: online, for a customer in the
    /// store currency without a reserved reward, while it is not in use.
    [[nodiscard]] bool canEditDiscount() const;
    /// The reserved-reward tick box can be changed.
    [[nodiscard]] bool canUseReserved() const;
    /// The scanner strip's button is enabled.
    [[nodiscard]] bool canRequestScanner() const;

    /// Reads the stored locale, then restores the register and starts the
    /// loops. Call once, after the views are connected.
    void start();

    // Operations.
    QCoro::Task<> restoreRegister();
    QCoro::Task<> refreshCatalogue();
    /// Completes when the draft is written or skipped; a storage failure is
    /// answered (and locks storage).
    QCoro::Task<state::StoreResult<void>> saveDraft();
    QCoro::Task<> flushSavedSales();
    QCoro::Task<> refreshSavedSales();
    QCoro::Task<> refreshSelectedCustomer();
    void beginBusy();
    void endBusy();
    [[nodiscard]] bool tryBeginOfferConfirm();
    void setActionLock(bool held);
    void openOfferPanel();
    QCoro::Task<> pairRevodivi();
    QCoro::Task<> unpairRevodivi();
    void enterDemoMode();
    QCoro::Task<> setWindowState(WindowState windowState);
    void toggleLocale();
    void clearMessage();
    /// Hands a window drag to the host (nothing without it; a failure is
    /// ignored).
    QCoro::Task<> startDrag();

    // The sale: entries, customer, basket and checkout.
    /// Decides what a scanned or typed entry is and acts on it. `typed` for
    /// the look-up field's entries, false for scans.
    QCoro::Task<> dispatchEntry(std::string entry, bool typed);
    void selectCustomer(const domain::Customer& customer);
    void clearCustomer();
    QCoro::Task<> loadMoreCustomers();
    QCoro::Task<> requestScannerAccess();
    void addManualItem();
    /// 0 removes the line; the quantity is held at 999.
    void setLineQuantity(const std::string& productId, std::int64_t quantity);
    void removeLine(const std::string& productId);
    QCoro::Task<> checkout();

    // The history and recovery sheet.
    /// Opens history mode and loads its first page, or the next page.
    QCoro::Task<> loadHistory(bool more);
    void openRecovery();
    /// Closes the sheet in either mode and forgets the chosen reversal.
    void closeHistorySheet();
    void chooseReversal(const backend::SaleHistoryRow& row);
    /// At most 240 characters are kept.
    void setReversalReason(const QString& typed);
    QCoro::Task<> submitReversal();
    QCoro::Task<> retrySavedSale(state::Json sale);
    QCoro::Task<> cancelSavedSale(state::Json sale);
    /// The reversal box's confirm button is enabled.
    [[nodiscard]] bool canSubmitReversal() const;

    // Input from the views.
    /// The pairing code as typed: upper-cased, at most 14 characters.
    void setPairCode(const QString& typed);
    void setLookup(const QString& typed);
    void setManualPrice(const QString& typed);
    void setManualName(const QString& typed);
    void setDiscountInput(const QString& typed);
    /// Spends the customer's reserved reward instead of a typed discount.
    void setUseReserved(bool use);
    void setPointsSheetOpen(bool open);

    // Helpers for the flows built on the controller.
    void setMessage(TextKey key);
    void setMessageText(QString text);

signals:
    void changed(ui::RegisterFields fields);
    /// A sale was chosen for reversal: its reason field takes the keyboard.
    void reversalChosen();
    /// The open offer panel's own state changed.
    void offerPanelChanged();
    /// A manual item was added: the amount field takes the keyboard again.
    void manualItemAdded();

private:
    /// Groups field changes: one notification and one round of reactions
    /// when the outermost batch ends.
    class Batch;
    friend class Batch;

    void mark(RegisterFields fields);
    void endOfBatch();
    void react(RegisterFields fields);

    void applyLocale(Locale locale);
    void setOnline(bool online);
    void restartFlushLoop();
    void restartCustomerLoop();
    void onFocusGained();
    void lockStorage();
    /// Writes the draft of what is on screen even while a flow holds the
    /// lock (the checkout's key must be stored before its sale is queued).
    QCoro::Task<state::StoreResult<void>> saveDraftUnderLock();
    /// Asks the backend about a restored sale whose key a checkout had
    /// stored; a recorded one leaves the screen.
    QCoro::Task<> settleRestoredSale(backend::DeviceCredentials credentials);
    void scheduleCatalogueRetry();
    void cancelCatalogueRetry();
    /// Lists the queue into savedSales; false when it cannot be read.
    QCoro::Task<bool> relistSavedSales();
    void applyScannerStatus(ScannerStatus status);

    // Offer panel hosting.
    /// Opens or drops the panel to match the register's fields.
    void syncOfferPanel();
    void closeOfferPanel();
    void completeOffer(const state::OfferResult& result, bool saleOnScreen);

    // Dispatch steps.
    void openOfferCode(const std::string& entry);
    void addScannedProduct(const domain::Product& product, bool fromLookUp);
    QCoro::Task<> searchForCustomer(std::string query);
    void noteProvisionalCustomer(const std::string& query);
    QCoro::Task<> lookUpBarcode(std::string barcode);

    // Checkout steps.
    /// A message that stops the checkout before the lock is taken, if any.
    [[nodiscard]] std::optional<TextKey> checkoutRefusal(const SaleFigures& figures) const;
    /// Fetches the customer again and re-checks the discount; a message when
    /// the redemption may not go ahead.
    QCoro::Task<std::optional<TextKey>>
    refreshBeforeRedemption(backend::DeviceCredentials credentials);
    /// Queues and sends the sale; false after a storage failure.
    QCoro::Task<bool> recordSale(backend::DeviceCredentials credentials, SaleFigures figures,
                                 bool wasOnline);
    /// Empties the sale on screen: basket, customer and the sale's inputs.
    void clearOpenSale();
    /// Ends the sale on screen as a checkout does: basket, customer, discount
    /// and the sale's key; the manual form and the look-up stay.
    void endSaleOnScreen();
    /// Forgets what was shown for the merchant being left: results, history
    /// and the sheets.
    void forgetMerchant();

    RegisterServices m_services;
    RegisterState m_state;
    std::unique_ptr<ScannerInputController> m_scanner;
    /// A child of this controller; dropped with deleteLater when it closes.
    OfferCheckoutPanel* m_offerPanel = nullptr;

    int m_batchDepth = 0;
    RegisterFields m_pending;

    std::uint64_t m_catalogueRun = 0;
    std::optional<core::Scheduler::TimerId> m_catalogueRetry;
    std::chrono::milliseconds m_catalogueRetryDelay{};
    bool m_catalogueRetryRunning = false;
    /// The restored sale's key has not yet been asked about.
    bool m_restoredSaleUnresolved = false;
    std::uint64_t m_historyRun = 0;
    bool m_historyReloadWanted = false;
    /// Finished when the history load running now ends.
    std::shared_ptr<QPromise<void>> m_historyLoaded;

    core::RepeatingTimer m_flushTimer;
    bool m_flushActive = false;
    bool m_flushing = false;
    std::uint64_t m_flushLoop = 0;

    core::RepeatingTimer m_customerTimer;
    bool m_customerLoopActive = false;
    bool m_refreshingCustomer = false;
    std::uint64_t m_customerLoop = 0;
    std::string m_loopCustomerId;
    std::string m_loopCustomerCode;
};

} // namespace revodivi::ui

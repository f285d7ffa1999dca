#include "terminal/ui/controller/register_controller.h"

#include "core/detached_task.h"
#include "terminal/domain/json_fields.h"
#include "terminal/domain/offer_text.h"
#include "terminal/platform/reachability.h"
#include "terminal/platform/window_focus.h"
#include "terminal/ui/controller/locale_store.h"
#include "terminal/ui/controller/offer_checkout_panel.h"
#include "terminal/ui/controller/scanner_input_controller.h"
#include "terminal/ui/text/register_texts.h"

namespace revodivi::ui {

namespace {

/// Field changes that the draft autosave follows.
constexpr RegisterFields kDraftFields =
    RegisterFields(RegisterField::credentials) | RegisterField::demoMode | RegisterField::restored |
    RegisterField::basket | RegisterField::customer | RegisterField::discountInput |
    RegisterField::useReserved | RegisterField::manualItem | RegisterField::lookup |
    RegisterField::offerCode | RegisterField::saleKey | RegisterField::locale;

/// Field changes that start the catalogue refresh and restart the flush loop.
constexpr RegisterFields kConnectionFields = RegisterFields(RegisterField::credentials) |
                                             RegisterField::demoMode | RegisterField::online |
                                             RegisterField::locale;

constexpr RegisterFields kCustomerLoopFields =
    RegisterFields(RegisterField::credentials) | RegisterField::online | RegisterField::customer;

constexpr RegisterFields kOfferPanelFields = RegisterFields(RegisterField::offerCode) |
                                             RegisterField::credentials | RegisterField::catalogue;

} // namespace

RegisterController::RegisterController(RegisterServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_writer([this](RegisterFields fields) {
        emit changed(fields);
        react(fields);
    })
    , m_storage(m_writer, m_services)
    , m_catalogue(m_writer, m_services)
    , m_loops(m_writer, m_services)
    , m_history(m_writer, m_services, m_loops, [this] { emit reversalChosen(); })
    , m_pairing(m_writer, m_services, m_catalogue, m_history)
    , m_entries(m_writer, m_services,
                [this] { core::launchDetached(m_host.setWindowState(WindowState::Expanded)); })
    , m_sale(m_writer, m_services, m_storage, m_loops, [this] { emit manualItemAdded(); })
    , m_host(m_writer, m_services) {
    RegisterState& fields = m_writer.fields();
    fields.online = m_services.reachability.isOnline();
    fields.scannerStatus = hostPresent() ? ScannerStatus::Checking : ScannerStatus::Ready;
    m_scanner = std::make_unique<ScannerInputController>(
        ScannerInputController::Sources{.host = m_services.host,
                                        .events = m_services.events,
                                        .keys = m_services.keys,
                                        .focus = m_services.focus,
                                        .scheduler = m_services.scheduler},
        ScannerInputController::Hooks{
            .dispatch =
                [this](std::string code) {
                    core::launchDetached(m_entries.dispatch(std::move(code), false));
                },
            .applyStatus = [this](ScannerStatus status) { m_host.applyScannerStatus(status); },
            .status = [this] { return state().scannerStatus; }});
    connect(&m_services.reachability, &platform::Reachability::onlineChanged, this,
            &RegisterController::setOnline);
    connect(&m_services.focus, &platform::WindowFocus::focusGained, this,
            [this] { m_loops.runNow(); });
}

RegisterController::~RegisterController() {
    m_scanner->stop();
}

void RegisterController::start() {
    {
        RegisterWriter::Batch batch(m_writer);
        RegisterState& fields = m_writer.fields();
        const std::optional<QString> stored = m_services.localeStore.read();
        fields.locale = localeFromStored(stored.value_or(QString()).toStdString());
        if (hostPresent() && m_services.appVersion)
            fields.appVersion = m_services.appVersion();
        // A first start stores "en", and the direction follows the locale.
        m_writer.mark(RegisterFields(RegisterField::locale) | RegisterField::appVersion);
    }
    core::launchDetached(m_storage.restore());
    m_scanner->start();
}

void RegisterController::react(RegisterFields fields) {
    if (fields & RegisterField::locale) {
        // The views set the direction; the choice is stored here.
        m_services.localeStore.write(QString::fromLatin1(localeWord(state().locale)));
    }
    if (fields & kConnectionFields) {
        core::launchDetached(m_catalogue.refresh());
        m_loops.restartFlush();
    }
    if (fields & kCustomerLoopFields)
        m_loops.restartCustomerRefresh();
    if (fields & kDraftFields)
        core::launchDetached(m_storage.saveDraft());
    if (fields & kOfferPanelFields)
        syncOfferPanel();
    if (m_offerPanel)
        m_offerPanel->registerChanged(fields);
}

ConnectionStatus RegisterController::connectionStatus() const {
    return ui::connectionStatus(state());
}

Tone RegisterController::connectionTone() const {
    return ui::connectionTone(connectionStatus());
}

ConnectionTexts RegisterController::connectionTexts() const {
    return ui::connectionTexts(state());
}

bool RegisterController::messageIsError() const {
    // Every text of either table that tells of a failure or a refusal, as
    // its row says, so a new failure cannot be missed by a list kept here.
    return state().message && isFailureText(state().locale, *state().message);
}

void RegisterController::toggleLocale() {
    RegisterState& fields = m_writer.fields();
    fields.locale = fields.locale == Locale::En ? Locale::Ar : Locale::En;
    m_writer.mark(RegisterField::locale);
}

void RegisterController::setMessage(TextKey key) {
    m_writer.setMessage(key);
}

void RegisterController::setMessageText(QString text) {
    m_writer.setMessageText(std::move(text));
}

void RegisterController::clearMessage() {
    m_writer.clearMessage();
}

void RegisterController::setActionLock(bool held) {
    m_writer.setActionLock(held);
}

void RegisterController::setPointsSheetOpen(bool open) {
    if (state().pointsSheetOpen == open)
        return;
    m_writer.fields().pointsSheetOpen = open;
    m_writer.mark(RegisterField::pointsSheet);
}

void RegisterController::setOnline(bool online) {
    if (state().online == online)
        return;
    m_writer.fields().online = online;
    m_writer.mark(RegisterField::online);
}

void RegisterController::openOfferPanel() {
    if (!state().actionLock)
        m_writer.openOffer(std::string());
}

void RegisterController::syncOfferPanel() {
    const bool shown = showsOfferPanel();
    if (shown && !m_offerPanel) {
        m_offerPanel = new OfferCheckoutPanel(
            state(),
            OfferCheckoutPanel::Seams{.backend = m_services.offers,
                                      .attempts = m_services.attempts,
                                      .scheduler = m_services.scheduler,
                                      .uuids = m_services.uuids},
            OfferCheckoutPanel::Hooks{
                .beginConfirm = [this] { return tryBeginOfferConfirm(); },
                .setLock = [this](bool held) { m_writer.setActionLock(held); },
                .close = [this] { closeOfferPanel(); },
                .completed = [this](const state::OfferResult& result,
                                    bool saleOnScreen) { completeOffer(result, saleOnScreen); }},
            this);
        connect(m_offerPanel, &OfferCheckoutPanel::changed, this,
                &RegisterController::offerPanelChanged);
        m_offerPanel->open();
        emit offerPanelChanged();
    } else if (!state().offerCode && m_offerPanel) {
        // Its flow may still be on the stack: it goes once that returns.
        m_offerPanel->deleteLater();
        m_offerPanel = nullptr;
        emit offerPanelChanged();
    }
}

bool RegisterController::tryBeginOfferConfirm() {
    // A look-up still on its way could change the sale being confirmed.
    if (state().busyCount > 0)
        return false;
    m_writer.setActionLock(true);
    return true;
}

void RegisterController::closeOfferPanel() {
    RegisterWriter::Batch batch(m_writer);
    RegisterState& fields = m_writer.fields();
    fields.offerCode.reset();
    fields.lookup.clear();
    fields.actionLock = false;
    m_writer.mark(RegisterFields(RegisterField::offerCode) | RegisterField::lookup |
                  RegisterField::actionLock);
}

void RegisterController::completeOffer(const state::OfferResult& result, bool saleOnScreen) {
    RegisterWriter::Batch batch(m_writer);
    if (saleOnScreen)
        m_writer.endSaleOnScreen();
    closeOfferPanel();
    const bool reversed = domain::readText(result.json, "status") == "reversed";
    m_writer.setMessageText(
        text(state().locale, reversed ? domain::OfferText::reversed : domain::OfferText::success));
}

} // namespace revodivi::ui

#include "terminal/ui/controller/offer_checkout_panel.h"

#include "core/detached_task.h"
#include "terminal/domain/basket.h"
#include "terminal/domain/json_fields.h"
#include "terminal/domain/json_number.h"
#include "terminal/domain/money_format.h"
#include "terminal/domain/offer_code.h"
#include "terminal/domain/offer_error_text.h"
#include "terminal/domain/offer_request.h"
#include "terminal/domain/offer_rules.h"
#include "terminal/domain/offer_text.h"
#include "terminal/domain/uuid.h"
#include "terminal/state/offer_attempt_store.h"
#include "terminal/state/queued_sale.h"
#include "terminal/ui/text/register_texts.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>

namespace revodivi::ui {

namespace {

using namespace std::chrono_literals;

/// Typing a code is looked up once the cashier pauses.
constexpr auto kInspectionPause = 200ms;
/// Amounts and basket changes are previewed once they settle.
constexpr auto kPreviewPause = 350ms;

constexpr auto kOfferChanged = "OFFER_CHANGED";

std::optional<OfferPreview> readPreview(const state::Json& answer) {
    if (!answer.is_object())
        return std::nullopt;
    const auto number = [&](const char* name) -> domain::JsonNumber {
        const auto found = answer.find(name);
        return found != answer.end() && found->is_number() ? found->get<double>() : 0;
    };
    return OfferPreview{.currency = domain::readText(answer, "currency"),
                        .discount_minor = number("discount_minor"),
                        .net_minor = number("net_minor")};
}

} // namespace

OfferCheckoutPanel::OfferCheckoutPanel(const RegisterState& register_, Seams seams, Hooks hooks,
                                       QObject* parent)
    : QObject(parent)
    , m_register(register_)
    , m_seams(seams)
    , m_hooks(std::move(hooks)) {
    m_state.codeText = QString::fromStdString(m_register.offerCode.value_or(std::string()));
}

OfferCheckoutPanel::~OfferCheckoutPanel() {
    *m_alive = false;
    cancelTimer(m_inspectionTimer);
    cancelTimer(m_previewTimer);
}

void OfferCheckoutPanel::open() {
    rerunChanged();
}

void OfferCheckoutPanel::registerChanged(RegisterFields fields) {
    constexpr RegisterFields kInputs =
        RegisterFields(RegisterField::basket) | RegisterField::customer | RegisterField::online |
        RegisterField::credentials | RegisterField::catalogue | RegisterField::locale |
        RegisterField::lookupBusy | RegisterField::actionLock;
    if (!(fields & kInputs))
        return;
    rerunChanged();
    emit changed();
}

// ---------------------------------------------------------------------------
// Derived values

const backend::DeviceCredentials* OfferCheckoutPanel::credentials() const {
    return presentCredentials(m_register.credentials);
}

std::string OfferCheckoutPanel::localeWord() const {
    return m_register.locale == Locale::Ar ? "ar" : "en";
}

std::optional<std::string> OfferCheckoutPanel::selectedCustomerId() const {
    return m_register.customer ? std::optional(m_register.customer->id) : std::nullopt;
}

std::optional<domain::OfferRequest> OfferCheckoutPanel::request() const {
    return requestWith(m_state.details);
}

std::optional<domain::OfferRequest>
OfferCheckoutPanel::requestWith(const std::optional<domain::OfferDetails>& details) const {
    if (!details || !m_register.currency)
        return std::nullopt;
    const std::string eligible = m_state.eligibleText.toStdString();
    const std::string freeItem = m_state.freeItemText.toStdString();
    return domain::buildOfferRequest(
        m_state.codeText.toStdString(), m_register.basket, *details, *m_register.currency,
        domain::OfferCashierInput{
            .partOnly = m_state.partOnly, .eligibleText = eligible, .freeItemText = freeItem});
}

QString OfferCheckoutPanel::fingerprint() const {
    return fingerprintWith(m_state.details);
}

QString
OfferCheckoutPanel::fingerprintWith(const std::optional<domain::OfferDetails>& details) const {
    const std::optional<domain::OfferRequest> built = requestWith(details);
    const auto* device = credentials();
    const auto text = [](const std::optional<std::string>& value) {
        return value ? state::Json(*value) : state::Json(nullptr);
    };
    const std::optional<std::string> offerCustomer =
        details && details->customer ? std::optional(details->customer->id) : std::nullopt;
    const state::Json parts =
        state::Json::array({built ? state::Json(*built) : state::Json(nullptr), text(offerCustomer),
                            text(selectedCustomerId()), device ? device->deviceId : std::string(),
                            device ? device->merchantId : std::string(),
                            device ? device->deviceToken : std::string()});
    return QString::fromStdString(parts.dump());
}

const OfferPreview* OfferCheckoutPanel::currentPreview() const {
    if (!m_state.preview || m_state.previewFingerprint != fingerprint())
        return nullptr;
    return &*m_state.preview;
}

bool OfferCheckoutPanel::customerMatches() const {
    if (!m_state.details)
        return false;
    const std::optional<std::string> selected = selectedCustomerId();
    return domain::offerCustomerMatches(m_state.details->customer,
                                        selected ? std::optional<std::string_view>(*selected)
                                                 : std::nullopt);
}

bool OfferCheckoutPanel::catalogueRefusal() const {
    return domain::requiresCatalogueItems(m_register.basket, m_state.details);
}

std::vector<state::OfferAttempt> OfferCheckoutPanel::thisRegistersAttempts() const {
    std::vector<state::OfferAttempt> mine;
    const auto* device = credentials();
    if (device == nullptr)
        return mine;
    for (const state::Json& stored : m_state.savedAttempts) {
        try {
            state::OfferAttempt attempt = stored.get<state::OfferAttempt>();
            if (attempt.deviceId == device->deviceId && attempt.merchantId == device->merchantId)
                mine.push_back(std::move(attempt));
        } catch (const std::exception&) {
            // The store only hands out valid documents; anything else is not ours.
        }
    }
    return mine;
}

bool OfferCheckoutPanel::anotherAttemptWaiting() const {
    const std::vector<state::OfferAttempt> mine = thisRegistersAttempts();
    return std::ranges::any_of(mine, [this](const state::OfferAttempt& attempt) {
        return !m_state.activeAttempt || attempt.id != m_state.activeAttempt->id;
    });
}

std::string OfferCheckoutPanel::displayCurrency() const {
    if (m_state.activeAttempt)
        return m_state.activeAttempt->currency;
    return m_register.currency.value_or(std::string());
}

domain::JsonNumber OfferCheckoutPanel::displayTotal() const {
    if (m_state.activeAttempt)
        return static_cast<domain::JsonNumber>(m_state.activeAttempt->request.p_total_minor);
    return domain::basketTotal(m_register.basket);
}

bool OfferCheckoutPanel::confirmable() const {
    return m_state.activeAttempt ||
           (currentPreview() != nullptr && request().has_value() && customerMatches());
}

bool OfferCheckoutPanel::canConfirm() const {
    return !m_state.saving && !m_register.lookupBusy() && m_register.online &&
           m_state.attemptsLoaded && confirmable() &&
           (m_state.activeAttempt || !anotherAttemptWaiting());
}

bool OfferCheckoutPanel::canCancel() const {
    return m_state.activeAttempt && !m_state.saving && m_register.online;
}

bool OfferCheckoutPanel::canResume() const {
    return !m_state.saving && !m_register.lookupBusy();
}

bool OfferCheckoutPanel::canCheckAgain() const {
    return !m_state.saving && m_register.online;
}

bool OfferCheckoutPanel::canRemove() const {
    return !m_state.saving && !m_state.activeAttempt;
}

bool OfferCheckoutPanel::considersSale() const {
    return !m_state.activeAttempt && m_state.details.has_value() && customerMatches();
}

bool OfferCheckoutPanel::showsCatalogueRefusal() const {
    return considersSale() && catalogueRefusal();
}

bool OfferCheckoutPanel::showsAddPurchase() const {
    return considersSale() && displayTotal() == 0;
}

bool OfferCheckoutPanel::showsEligibility() const {
    return considersSale() && displayTotal() != 0 &&
           m_state.details->terms.validation_mode == "cashier";
}

bool OfferCheckoutPanel::canEditEligibility() const {
    return !m_state.saving;
}

QString OfferCheckoutPanel::failureText(const backend::BackendError& failure) const {
    return QString::fromStdString(std::string(domain::offerErrorText(failure, localeWord())));
}

// ---------------------------------------------------------------------------
// Load, inspection and preview, each run again when its inputs change

QString OfferCheckoutPanel::inspectionKey() const {
    const auto* device = credentials();
    const state::Json key = state::Json::array(
        {m_state.codeText.toStdString(),
         m_state.activeAttempt ? m_state.activeAttempt->id : std::string(), m_register.online,
         device ? device->deviceId : std::string(), device ? device->deviceToken : std::string(),
         m_register.currency.value_or(std::string()),
         selectedCustomerId() ? state::Json(*selectedCustomerId()) : state::Json(nullptr),
         m_state.retryCount, localeWord()});
    return QString::fromStdString(key.dump());
}

QString OfferCheckoutPanel::previewKey() const {
    const state::Json key = state::Json::array(
        {fingerprint().toStdString(), m_register.online, customerMatches(),
         m_state.activeAttempt ? m_state.activeAttempt->id : std::string(), m_state.retryCount});
    return QString::fromStdString(key.dump());
}

void OfferCheckoutPanel::rerunChanged() {
    const QString loadKey =
        QString::number(m_state.retryCount) + u'|' + QString::fromStdString(localeWord());
    if (loadKey != m_lastLoadKey) {
        m_lastLoadKey = loadKey;
        core::launchDetached(loadAttempts(m_alive));
    }
    const QString inspection = inspectionKey();
    if (inspection != m_lastInspectionKey) {
        m_lastInspectionKey = inspection;
        startInspection();
    }
    const QString previewed = previewKey();
    if (previewed != m_lastPreviewKey) {
        m_lastPreviewKey = previewed;
        startPreview();
    }
}

QCoro::Task<> OfferCheckoutPanel::loadAttempts(std::shared_ptr<bool> alive) {
    const std::uint64_t run = ++m_loadRun;
    m_state.attemptsLoaded = false;
    const auto loaded = co_await m_seams.attempts.loadAttempts();
    if (!*alive || run != m_loadRun)
        co_return;
    if (loaded) {
        m_state.savedAttempts = *loaded;
        m_state.attemptsLoaded = true;
        m_state.storageError.reset();
    } else {
        m_state.storageError = text(m_register.locale, domain::OfferText::storage);
    }
    emit changed();
}

void OfferCheckoutPanel::cancelTimer(std::optional<core::Scheduler::TimerId>& timer) {
    if (timer)
        m_seams.scheduler.cancel(*timer);
    timer.reset();
}

void OfferCheckoutPanel::startInspection() {
    // The older run's start and answer are dropped.
    const std::uint64_t run = ++m_inspectionRun;
    cancelTimer(m_inspectionTimer);
    m_state.details.reset();
    m_state.preview.reset();
    m_state.inspecting = false;
    // An error shown before stays.
    if (m_state.activeAttempt || !m_register.online ||
        !domain::isOfferCode(m_state.codeText.toStdString())) {
        emit changed();
        return;
    }
    m_state.inspecting = true;
    m_state.error.reset();
    m_inspectionTimer = m_seams.scheduler.schedule(kInspectionPause, [this, run] {
        m_inspectionTimer.reset();
        core::launchDetached(inspect(run, m_alive));
    });
    emit changed();
}

QCoro::Task<> OfferCheckoutPanel::inspect(std::uint64_t run, std::shared_ptr<bool> alive) {
    const auto* device = credentials();
    std::optional<backend::BackendError> failure;
    std::optional<domain::OfferDetails> details;
    if (device == nullptr) {
        failure = backend::checkFailure(state::kOfferUnavailable);
    } else {
        state::Json parameters = state::Json::object();
        parameters["p_offer_code"] = domain::normalizeOfferCode(m_state.codeText.toStdString());
        const auto answer = co_await m_seams.backend.callOfferProcedure(
            *device, backend::OfferProcedure::Inspect, std::move(parameters));
        if (!*alive || run != m_inspectionRun)
            co_return;
        // An offer in another currency, or of nobody, is no offer here.
        if (!answer) {
            failure = answer.error();
        } else {
            try {
                details = answer->json.get<domain::OfferDetails>();
            } catch (const std::exception&) {
                details.reset();
            }
            if (!details || details->currency != m_register.currency || !details->customer ||
                details->customer->id.empty()) {
                details.reset();
                failure = backend::checkFailure(state::kOfferUnavailable);
            }
        }
    }
    if (details) {
        m_state.details = std::move(details);
        if (!customerMatches()) {
            const bool noted = selectedCustomerId() && selectedCustomerId()->empty();
            m_state.error = text(m_register.locale, noted ? domain::OfferText::unresolvedCustomer
                                                          : domain::OfferText::customerMismatch);
        }
    } else if (failure) {
        m_state.error = failureText(*failure);
    }
    m_state.inspecting = false;
    rerunChanged();
    emit changed();
}

void OfferCheckoutPanel::startPreview() {
    const std::uint64_t run = ++m_previewRun;
    cancelTimer(m_previewTimer);
    m_state.preview.reset();
    m_state.previewing = false;
    if (!request() || !m_register.online || !customerMatches() || m_state.activeAttempt) {
        emit changed();
        return;
    }
    m_state.previewing = true;
    m_state.error.reset();
    const QString asked = fingerprint();
    m_previewTimer = m_seams.scheduler.schedule(kPreviewPause, [this, run, asked] {
        m_previewTimer.reset();
        core::launchDetached(preview(run, asked, m_alive));
    });
    emit changed();
}

QCoro::Task<> OfferCheckoutPanel::preview(std::uint64_t run, QString fingerprint,
                                          std::shared_ptr<bool> alive) {
    const auto* device = credentials();
    const std::optional<domain::OfferRequest> asked = request();
    if (device == nullptr || !asked)
        co_return;
    const auto answer = co_await m_seams.backend.callOfferProcedure(
        *device, backend::OfferProcedure::Preview, state::Json(*asked));
    if (!*alive || run != m_previewRun)
        co_return;
    std::optional<OfferPreview> previewed = answer ? readPreview(answer->json) : std::nullopt;
    if (answer && (!previewed || previewed->currency != m_register.currency)) {
        m_state.error = failureText(backend::checkFailure(state::kOfferUnavailable));
    } else if (!answer) {
        m_state.error = failureText(answer.error());
    } else {
        m_state.preview = std::move(previewed);
        m_state.previewFingerprint = std::move(fingerprint);
    }
    m_state.previewing = false;
    emit changed();
}

// ---------------------------------------------------------------------------
// The cashier's actions

void OfferCheckoutPanel::setCodeText(const QString& text) {
    m_state.codeText = text;
    rerunChanged();
    emit changed();
}

void OfferCheckoutPanel::setPartOnly(bool partOnly) {
    m_state.partOnly = partOnly;
    const std::string currency = m_register.currency.value_or(std::string());
    try {
        m_state.eligibleText =
            QString::fromStdString(domain::formatFixedDecimal(displayTotal(), currency));
    } catch (const std::exception&) {
        m_state.eligibleText.clear();
    }
    rerunChanged();
    emit changed();
}

void OfferCheckoutPanel::setEligibleText(const QString& text) {
    m_state.eligibleText = text;
    rerunChanged();
    emit changed();
}

void OfferCheckoutPanel::setFreeItemText(const QString& text) {
    m_state.freeItemText = text;
    rerunChanged();
    emit changed();
}

void OfferCheckoutPanel::tryAgain() {
    ++m_state.retryCount;
    rerunChanged();
    emit changed();
}

void OfferCheckoutPanel::remove() {
    if (m_state.saving || m_state.activeAttempt)
        return;
    m_hooks.close();
}

void OfferCheckoutPanel::finishFlow() {
    m_inFlight = false;
    m_state.saving = false;
    // An unresolved attempt keeps the register locked until it is settled.
    m_hooks.setLock(m_state.activeAttempt.has_value());
    rerunChanged();
    emit changed();
}

QCoro::Task<> OfferCheckoutPanel::confirm() {
    // Set and tested at once, so a double click confirms once.
    if (m_inFlight || !canConfirm() || !m_hooks.beginConfirm())
        co_return;
    const auto* present = credentials();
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
    emit changed();

    std::optional<backend::BackendError> failure;
    // A new confirmation is saved before anything is sent.
    if (!m_state.activeAttempt) {
        // Measured against the offer as it was inspected when confirmed: a
        // re-inspection during the save (the network or the language changed)
        // drops the details but changes nothing the cashier confirmed.
        const std::optional<domain::OfferDetails> confirmedDetails = m_state.details;
        const QString remembered = fingerprintWith(confirmedDetails);
        const state::OfferAttempt attempt{
            .currency = m_register.currency.value_or(std::string()),
            .id = domain::newUuidV4(m_seams.uuids),
            .merchantId = device.merchantId,
            .deviceId = device.deviceId,
            .createdAt =
                state::formatUtcMillis(std::chrono::time_point_cast<std::chrono::milliseconds>(
                    m_seams.scheduler.wallNow())),
            .request = *request()};
        const auto added = co_await m_seams.attempts.addAttempt(attempt);
        if (!*alive)
            co_return;
        if (!added) {
            m_state.error = text(m_register.locale, domain::OfferText::storage);
            finishFlow();
            co_return;
        }
        m_state.activeAttempt = attempt;
        emit changed();
        // The basket stays editable while the attempt is saved: what was
        // confirmed is what was saved, and the cashier is told it changed.
        if (fingerprintWith(confirmedDetails) != remembered)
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
        finishFlow();
        m_hooks.completed(std::move(*result), m_state.saleOnScreen);
        co_return;
    }
    m_state.error =
        failureText(*failure) + u' ' + text(m_register.locale, domain::OfferText::unresolved);
    finishFlow();
}

QCoro::Task<> OfferCheckoutPanel::cancel() {
    if (m_inFlight || !m_register.online || !m_state.activeAttempt)
        co_return;
    const auto* present = credentials();
    if (present == nullptr)
        co_return;
    const backend::DeviceCredentials device = *present;
    const std::shared_ptr<bool> alive = m_alive;
    const std::string id = m_state.activeAttempt->id;
    m_inFlight = true;
    m_state.saving = true;
    m_state.error.reset();
    m_hooks.setLock(true);
    emit changed();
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
        finishFlow();
        co_return;
    }
    m_state.activeAttempt.reset();
    finishFlow();
    // Recorded after all: it completes like a confirmation.
    const state::Json& json = answer->json;
    if (domain::readText(json, "status") == "recorded" && json.contains("result"))
        m_hooks.completed(state::OfferResult{json.at("result")}, m_state.saleOnScreen);
    else
        m_hooks.close();
}

bool OfferCheckoutPanel::isSaleOnScreen(const state::OfferAttempt& attempt) const {
    if (!m_register.offerCode || m_register.offerCode->empty() ||
        domain::normalizeOfferCode(*m_register.offerCode) != attempt.request.p_offer_code)
        return false;
    std::vector<domain::OfferRequestItem> items;
    boost::multiprecision::cpp_int total = 0;
    for (const domain::BasketLine& line : m_register.basket) {
        const auto quantity = domain::toSafeInteger(line.quantity);
        const auto price = domain::toSafeInteger(line.product.priceMinor);
        if (!quantity || !price)
            return false;
        total += boost::multiprecision::cpp_int(*price) * *quantity;
        if (domain::isCatalogueItemId(line.product.id))
            items.push_back(
                {.product_id = line.product.id, .quantity = *quantity, .unit_price_minor = *price});
    }
    return total == attempt.request.p_total_minor && items == attempt.request.p_items;
}

void OfferCheckoutPanel::resume(const state::OfferAttempt& attempt) {
    if (m_register.lookupBusy() || !m_hooks.beginConfirm())
        return;
    // The attempt of the sale still on screen (restored with its offer after
    // a restart) ends that sale when it resolves, as an answered confirmation
    // does; any other saved attempt leaves the sale on screen alone.
    m_state.saleOnScreen = isSaleOnScreen(attempt);
    m_state.activeAttempt = attempt;
    m_state.codeText = QString::fromStdString(attempt.request.p_offer_code);
    m_state.preview.reset();
    m_state.error = text(m_register.locale, domain::OfferText::unresolved);
    m_hooks.setLock(true);
    rerunChanged();
    emit changed();
}

} // namespace revodivi::ui

#include "terminal/ui/controller/offer_panel_rules.h"

#include "terminal/domain/basket.h"
#include "terminal/domain/offer_code.h"
#include "terminal/domain/offer_error_text.h"
#include "terminal/domain/offer_rules.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>

namespace revodivi::ui {

OfferPanelRules::OfferPanelRules(const RegisterState& registerState, const OfferPanelState& panel)
    : m_register(registerState)
    , m_panel(panel) {}

const backend::DeviceCredentials* OfferPanelRules::credentials() const {
    return presentCredentials(m_register.credentials);
}

std::string OfferPanelRules::localeWord() const {
    return m_register.locale == Locale::Ar ? "ar" : "en";
}

std::optional<std::string> OfferPanelRules::selectedCustomerId() const {
    return m_register.customer ? std::optional(m_register.customer->id) : std::nullopt;
}

QString OfferPanelRules::failureText(const domain::BackendError& failure) const {
    return QString::fromStdString(std::string(domain::offerErrorText(failure, localeWord())));
}

std::optional<domain::OfferRequest> OfferPanelRules::request() const {
    return requestWith(m_panel.details);
}

std::optional<domain::OfferRequest>
OfferPanelRules::requestWith(const std::optional<domain::OfferDetails>& details) const {
    if (!details || !m_register.currency)
        return std::nullopt;
    const std::string eligible = m_panel.eligibleText.toStdString();
    const std::string freeItem = m_panel.freeItemText.toStdString();
    return domain::buildOfferRequest(
        m_panel.codeText.toStdString(), m_register.basket, *details, *m_register.currency,
        domain::OfferCashierInput{
            .partOnly = m_panel.partOnly, .eligibleText = eligible, .freeItemText = freeItem});
}

QString OfferPanelRules::fingerprint() const {
    return fingerprintWith(m_panel.details);
}

QString OfferPanelRules::fingerprintWith(const std::optional<domain::OfferDetails>& details) const {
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

bool OfferPanelRules::isSaleOnScreen(const state::OfferAttempt& attempt) const {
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

const OfferPreview* OfferPanelRules::currentPreview() const {
    if (!m_panel.preview || m_panel.previewFingerprint != fingerprint())
        return nullptr;
    return &*m_panel.preview;
}

bool OfferPanelRules::customerMatches() const {
    if (!m_panel.details)
        return false;
    const std::optional<std::string> selected = selectedCustomerId();
    return domain::offerCustomerMatches(m_panel.details->customer,
                                        selected ? std::optional<std::string_view>(*selected)
                                                 : std::nullopt);
}

bool OfferPanelRules::catalogueRefusal() const {
    return domain::requiresCatalogueItems(m_register.basket, m_panel.details);
}

std::vector<state::OfferAttempt> OfferPanelRules::thisRegistersAttempts() const {
    std::vector<state::OfferAttempt> mine;
    const auto* device = credentials();
    if (device == nullptr)
        return mine;
    for (const state::Json& stored : m_panel.savedAttempts) {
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

bool OfferPanelRules::anotherAttemptWaiting() const {
    const std::vector<state::OfferAttempt> mine = thisRegistersAttempts();
    return std::ranges::any_of(mine, [this](const state::OfferAttempt& attempt) {
        return !m_panel.activeAttempt || attempt.id != m_panel.activeAttempt->id;
    });
}

std::string OfferPanelRules::displayCurrency() const {
    if (m_panel.activeAttempt)
        return m_panel.activeAttempt->currency;
    return m_register.currency.value_or(std::string());
}

domain::JsonNumber OfferPanelRules::displayTotal() const {
    if (m_panel.activeAttempt)
        return static_cast<domain::JsonNumber>(m_panel.activeAttempt->request.p_total_minor);
    return domain::basketTotal(m_register.basket);
}

bool OfferPanelRules::confirmable() const {
    return m_panel.activeAttempt ||
           (currentPreview() != nullptr && request().has_value() && customerMatches());
}

bool OfferPanelRules::canConfirm() const {
    return !m_panel.saving && !m_register.lookupBusy() && m_register.online &&
           m_panel.attemptsLoaded && confirmable() &&
           (m_panel.activeAttempt || !anotherAttemptWaiting());
}

bool OfferPanelRules::canCancel() const {
    return m_panel.activeAttempt && !m_panel.saving && m_register.online;
}

bool OfferPanelRules::canResume() const {
    return !m_panel.saving && !m_register.lookupBusy();
}

bool OfferPanelRules::canCheckAgain() const {
    return !m_panel.saving && m_register.online;
}

bool OfferPanelRules::canRemove() const {
    return !m_panel.saving && !m_panel.activeAttempt;
}

bool OfferPanelRules::considersSale() const {
    return !m_panel.activeAttempt && m_panel.details.has_value() && customerMatches();
}

bool OfferPanelRules::showsCatalogueRefusal() const {
    return considersSale() && catalogueRefusal();
}

bool OfferPanelRules::showsAddPurchase() const {
    return considersSale() && displayTotal() == 0;
}

bool OfferPanelRules::showsEligibility() const {
    return considersSale() && displayTotal() != 0 &&
           m_panel.details->terms.validation_mode == "cashier";
}

bool OfferPanelRules::canEditEligibility() const {
    return !m_panel.saving;
}

std::optional<QString> OfferPanelRules::problem() const {
    return m_panel.storageError ? m_panel.storageError : m_panel.error;
}

bool OfferPanelRules::showsCheckAgain() const {
    return problem().has_value() && !m_panel.activeAttempt;
}

bool OfferPanelRules::showsInspecting() const {
    return !m_panel.details && m_panel.inspecting;
}

bool OfferPanelRules::showsCodeField() const {
    return !m_panel.details && !m_panel.inspecting && !m_panel.activeAttempt;
}

std::vector<state::OfferAttempt> OfferPanelRules::resumableAttempts() const {
    if (m_panel.activeAttempt)
        return {};
    return thisRegistersAttempts();
}

} // namespace revodivi::ui

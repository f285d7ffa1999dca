// What a scanned or typed entry is, and the customer look-up it may start.

#include "core/detached_task.h"
#include "terminal/domain/basket.h"
#include "terminal/domain/customer_identifier.h"
#include "terminal/domain/offer_code.h"
#include "terminal/domain/offer_text.h"
#include "terminal/ui/controller/cashier_text.h"
#include "terminal/ui/controller/input_limits.h"
#include "terminal/ui/controller/register_backend.h"
#include "terminal/ui/controller/register_batch.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/text/register_texts.h"

#include <algorithm>

namespace revodivi::ui {

namespace {

/// A customer search answers at most this many rows; a full page may have more.
constexpr std::size_t kCustomerPage = 20;

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

bool hasOfferPrefix(std::string_view entry) {
    return QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()))
        .startsWith(QStringLiteral("VTO-"), Qt::CaseInsensitive);
}

} // namespace

QCoro::Task<> RegisterController::dispatchEntry(std::string entry, bool typed) {
    // 1. Nothing lands while a flow holds the lock.
    if (m_state.actionLock)
        co_return;
    const std::string code = trimmed(entry);
    if (code.empty())
        co_return;

    // 2. An offer code.
    if (hasOfferPrefix(code)) {
        openOfferCode(code);
        co_return;
    }
    // 3. A product of the catalogue, barcode matched exactly.
    const auto product = std::ranges::find_if(
        m_state.products, [&](const domain::Product& p) { return p.barcode == code; });
    if (product != m_state.products.end()) {
        addScannedProduct(*product, typed);
        co_return;
    }
    // 4. A customer; a typed entry is always a customer query, so names are
    // searched, while a scanned phone number is taken for a barcode.
    if (typed || domain::isCustomerIdentifier(code)) {
        if (m_state.offerCode) {
            setMessageText(text(m_state.locale, domain::OfferText::locked));
            co_return;
        }
        co_await searchForCustomer(domain::normalizeMemberCode(code));
        co_return;
    }
    // 5. Any other scan is a barcode to look up.
    co_await lookUpBarcode(code);
}

void RegisterController::openOfferCode(const std::string& entry) {
    const bool usable = domain::isOfferCode(entry) &&
                        presentCredentials(m_state.credentials) != nullptr && m_state.online &&
                        !m_state.demoMode && m_state.currency.has_value();
    if (!usable) {
        setMessageText(text(m_state.locale, domain::OfferText::error));
        return;
    }
    if (m_state.busyCount > 0)
        return;
    if (m_state.offerCode) {
        // The same code again is the scanner repeating; another one waits.
        const std::string open = m_state.offerCode->empty()
                                     ? std::string("VTO-")
                                     : domain::normalizeOfferCode(*m_state.offerCode);
        if (open != domain::normalizeOfferCode(entry))
            setMessageText(text(m_state.locale, domain::OfferText::locked));
        return;
    }
    core::launchDetached(setWindowState(WindowState::Expanded));
    Batch batch(*this);
    m_state.offerCode = entry;
    m_state.lookup.clear();
    m_state.message.reset();
    m_state.discountInput.clear();
    m_state.useReserved = false;
    mark(RegisterFields(RegisterField::offerCode) | RegisterField::lookup | RegisterField::message |
         RegisterField::discountInput | RegisterField::useReserved);
}

void RegisterController::addScannedProduct(const domain::Product& product, bool fromLookUp) {
    Batch batch(*this);
    if (product.currency != m_state.currency) {
        setMessage(TextKey::currencyUnavailable);
        return;
    }
    m_state.basket = domain::addProduct(m_state.basket, product);
    m_state.message.reset();
    mark(RegisterFields(RegisterField::basket) | RegisterField::message);
    if (fromLookUp) {
        // The barcode is used up. Left in the field, the next scan into it
        // would be typed after it and read as one long, unknown entry.
        m_state.lookup.clear();
        mark(RegisterField::lookup);
    }
}

QCoro::Task<> RegisterController::searchForCustomer(std::string query) {
    const std::uint64_t token = ++m_state.lookupToken;
    {
        Batch batch(*this);
        m_state.customer.reset();
        m_state.candidates.clear();
        m_state.hasMoreCandidates = false;
        m_state.discountInput.clear();
        m_state.useReserved = false;
        m_state.lastQuery = query;
        mark(RegisterFields(RegisterField::customer) | RegisterField::candidates |
             RegisterField::discountInput | RegisterField::useReserved);
    }
    const auto* present = presentCredentials(m_state.credentials);
    if (present == nullptr || !m_state.online || m_state.demoMode) {
        noteProvisionalCustomer(query);
        co_return;
    }

    const backend::DeviceCredentials credentials = *present;
    beginBusy();
    const auto rows = co_await m_services.backend.searchCustomers(
        credentials, QString::fromStdString(query), std::nullopt);
    Batch batch(*this);
    endBusy();
    if (token != m_state.lookupToken)
        co_return; // a newer search, an edit, a selection or a checkout won
    if (!rows) {
        setMessage(TextKey::lookupFailed);
        co_return;
    }
    if (m_state.actionLock)
        co_return;
    if (rows->size() == 1) {
        selectCustomer(rows->front());
        co_return;
    }
    m_state.candidates = *rows;
    m_state.hasMoreCandidates = rows->size() == kCustomerPage;
    mark(RegisterField::candidates);
    setMessage(rows->empty() ? TextKey::customerNotFound : TextKey::chooseCustomer);
}

void RegisterController::noteProvisionalCustomer(const std::string& query) {
    Batch batch(*this);
    const std::optional<std::string> code = domain::normalizeOfflineCustomerCode(query);
    if (!m_state.currency || !code) {
        setMessage(TextKey::onlineLookupRequired);
        return;
    }
    const TextKey name = m_state.demoMode ? TextKey::sampleCustomer : TextKey::offlineCustomer;
    m_state.customer = provisionalCustomer(text(m_state.locale, name), *code, *m_state.currency);
    m_state.lookup.clear();
    mark(RegisterFields(RegisterField::customer) | RegisterField::lookup);
}

QCoro::Task<> RegisterController::lookUpBarcode(std::string barcode) {
    const auto* present = presentCredentials(m_state.credentials);
    if (present == nullptr || !m_state.online || m_state.demoMode) {
        setMessage(TextKey::unknownProduct);
        co_return;
    }
    const backend::DeviceCredentials credentials = *present;
    beginBusy();
    const auto found =
        co_await m_services.backend.findProduct(credentials, QString::fromStdString(barcode));
    Batch batch(*this);
    endBusy();
    if (!found) {
        // Reported even late: the cashier scanned something that was not added.
        setMessage(TextKey::lookupFailed);
        co_return;
    }
    if (m_state.actionLock)
        co_return;
    if (!*found) {
        setMessage(TextKey::unknownProduct);
    } else if ((*found)->currency != m_state.currency) {
        setMessage(TextKey::currencyUnavailable);
    } else {
        m_state.basket = domain::addProduct(m_state.basket, **found);
        mark(RegisterField::basket);
    }
}

void RegisterController::selectCustomer(const domain::Customer& customer) {
    Batch batch(*this);
    ++m_state.lookupToken;
    m_state.customer = customer;
    m_state.candidates.clear();
    m_state.hasMoreCandidates = false;
    m_state.lookup.clear();
    m_state.discountInput.clear();
    m_state.useReserved = false;
    m_state.message.reset();
    mark(RegisterFields(RegisterField::customer) | RegisterField::candidates |
         RegisterField::lookup | RegisterField::discountInput | RegisterField::useReserved |
         RegisterField::message);
}

void RegisterController::clearCustomer() {
    Batch batch(*this);
    ++m_state.lookupToken;
    m_state.customer.reset();
    m_state.discountInput.clear();
    m_state.useReserved = false;
    mark(RegisterFields(RegisterField::customer) | RegisterField::discountInput |
         RegisterField::useReserved);
}

QCoro::Task<> RegisterController::loadMoreCustomers() {
    // 1.
    const auto* present = presentCredentials(m_state.credentials);
    if (present == nullptr || m_state.busyCount > 0 || !m_state.hasMoreCandidates ||
        m_state.candidates.empty())
        co_return;
    // 2. The page belongs to the search on screen; it does not start a new one.
    const std::uint64_t token = m_state.lookupToken;
    const backend::DeviceCredentials credentials = *present;
    beginBusy();
    // 3.
    const auto rows = co_await m_services.backend.searchCustomers(
        credentials, QString::fromStdString(m_state.lastQuery),
        QString::fromStdString(m_state.candidates.back().id));
    Batch batch(*this);
    endBusy();
    // 4. and 5.
    if (token != m_state.lookupToken)
        co_return;
    if (!rows) {
        setMessage(TextKey::lookupFailed);
        co_return;
    }
    m_state.candidates.insert(m_state.candidates.end(), rows->begin(), rows->end());
    m_state.hasMoreCandidates = rows->size() == kCustomerPage;
    mark(RegisterField::candidates);
}

void RegisterController::setLookup(const QString& typed) {
    Batch batch(*this);
    ++m_state.lookupToken;
    m_state.lookup = capUtf16(cleanCashierText(typed), kMaxLookupInput).toStdString();
    m_state.candidates.clear();
    m_state.hasMoreCandidates = false;
    mark(RegisterFields(RegisterField::lookup) | RegisterField::candidates);
}

} // namespace revodivi::ui

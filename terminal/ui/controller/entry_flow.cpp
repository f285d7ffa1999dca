#include "terminal/ui/controller/entry_flow.h"

#include "terminal/domain/basket.h"
#include "terminal/domain/customer_identifier.h"
#include "terminal/domain/offer_code.h"
#include "terminal/domain/offer_text.h"
#include "terminal/ui/controller/cashier_text.h"
#include "terminal/ui/controller/input_limits.h"
#include "terminal/ui/controller/register_backend.h"
#include "terminal/ui/controller/register_services.h"
#include "terminal/ui/controller/register_writer.h"
#include "terminal/ui/controller/sale_figures.h"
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

EntryFlow::EntryFlow(RegisterWriter& writer, const RegisterServices& services,
                     ExpandWindow expandWindow)
    : m_writer(writer)
    , m_services(services)
    , m_expandWindow(std::move(expandWindow)) {}

QCoro::Task<> EntryFlow::dispatch(std::string entry, bool typed) {
    const RegisterState& state = m_writer.state();
    // Nothing lands while a flow holds the lock.
    if (state.actionLock)
        co_return;
    const std::string code = trimmed(entry);
    if (code.empty())
        co_return;

    if (hasOfferPrefix(code)) {
        openOfferCode(code);
        co_return;
    }
    // A product of the catalogue, its barcode matched exactly.
    const auto product = std::ranges::find(state.products, code, &domain::Product::barcode);
    if (product != state.products.end()) {
        addScannedProduct(*product, typed);
        co_return;
    }
    // A typed entry is always a customer query, so names are searched, while
    // a scanned phone number is taken for a barcode.
    if (typed || domain::isCustomerIdentifier(code)) {
        if (state.offerCode) {
            m_writer.setMessageText(text(state.locale, domain::OfferText::locked));
            co_return;
        }
        co_await searchForCustomer(domain::normalizeMemberCode(code));
        co_return;
    }
    co_await lookUpBarcode(code);
}

void EntryFlow::openOfferCode(const std::string& entry) {
    const RegisterState& state = m_writer.state();
    const bool usable = domain::isOfferCode(entry) &&
                        presentCredentials(state.credentials) != nullptr && state.online &&
                        !state.demoMode && state.currency.has_value();
    if (!usable) {
        m_writer.setMessageText(text(state.locale, domain::OfferText::error));
        return;
    }
    if (state.busyCount > 0)
        return;
    if (state.offerCode) {
        // The same code again is the scanner repeating; another one waits.
        const std::string open = state.offerCode->empty()
                                     ? std::string("VTO-")
                                     : domain::normalizeOfferCode(*state.offerCode);
        if (open != domain::normalizeOfferCode(entry))
            m_writer.setMessageText(text(state.locale, domain::OfferText::locked));
        return;
    }
    m_expandWindow();
    m_writer.openOffer(entry);
}

void EntryFlow::addScannedProduct(const domain::Product& product, bool fromLookUp) {
    RegisterWriter::Batch batch(m_writer);
    RegisterState& fields = m_writer.fields();
    if (product.currency != fields.currency) {
        m_writer.setMessage(TextKey::currencyUnavailable);
        return;
    }
    fields.basket = domain::addProduct(fields.basket, product);
    fields.message.reset();
    m_writer.mark(RegisterFields(RegisterField::basket) | RegisterField::message);
    if (fromLookUp) {
        // The barcode is used up. Left in the field, the next scan into it
        // would be typed after it and read as one long, unknown entry.
        fields.lookup.clear();
        m_writer.mark(RegisterField::lookup);
    }
}

QCoro::Task<> EntryFlow::searchForCustomer(std::string query) {
    const RegisterState& state = m_writer.state();
    RegisterState& fields = m_writer.fields();
    const std::uint64_t token = ++fields.lookupToken;
    {
        RegisterWriter::Batch batch(m_writer);
        fields.customer.reset();
        fields.candidates.clear();
        fields.hasMoreCandidates = false;
        fields.discountInput.clear();
        fields.useReserved = false;
        fields.lastQuery = query;
        m_writer.mark(RegisterFields(RegisterField::customer) | RegisterField::candidates |
                      RegisterField::discountInput | RegisterField::useReserved);
    }
    const auto* present = presentCredentials(state.credentials);
    if (present == nullptr || !state.online || state.demoMode) {
        noteProvisionalCustomer(query);
        co_return;
    }

    const backend::DeviceCredentials credentials = *present;
    beginBusy();
    const auto rows = co_await m_services.backend.searchCustomers(
        credentials, QString::fromStdString(query), std::nullopt);
    RegisterWriter::Batch batch(m_writer);
    endBusy();
    if (token != state.lookupToken)
        co_return; // a newer search, an edit, a selection or a checkout won
    if (!rows) {
        m_writer.setMessage(TextKey::lookupFailed);
        co_return;
    }
    if (state.actionLock)
        co_return;
    if (rows->size() == 1) {
        selectCustomer(rows->front());
        co_return;
    }
    fields.candidates = *rows;
    fields.hasMoreCandidates = rows->size() == kCustomerPage;
    m_writer.mark(RegisterField::candidates);
    m_writer.setMessage(rows->empty() ? TextKey::customerNotFound : TextKey::chooseCustomer);
}

void EntryFlow::noteProvisionalCustomer(const std::string& query) {
    RegisterWriter::Batch batch(m_writer);
    RegisterState& fields = m_writer.fields();
    const std::optional<std::string> code = domain::normalizeOfflineCustomerCode(query);
    if (!fields.currency || !code) {
        m_writer.setMessage(TextKey::onlineLookupRequired);
        return;
    }
    const TextKey name = fields.demoMode ? TextKey::sampleCustomer : TextKey::offlineCustomer;
    fields.customer = provisionalCustomer(text(fields.locale, name), *code, *fields.currency);
    fields.lookup.clear();
    m_writer.mark(RegisterFields(RegisterField::customer) | RegisterField::lookup);
}

QCoro::Task<> EntryFlow::lookUpBarcode(std::string barcode) {
    const RegisterState& state = m_writer.state();
    const auto* present = presentCredentials(state.credentials);
    if (present == nullptr || !state.online || state.demoMode) {
        m_writer.setMessage(TextKey::unknownProduct);
        co_return;
    }
    const backend::DeviceCredentials credentials = *present;
    beginBusy();
    const auto found =
        co_await m_services.backend.findProduct(credentials, QString::fromStdString(barcode));
    RegisterWriter::Batch batch(m_writer);
    endBusy();
    if (!found) {
        // Reported even late: the cashier scanned something that was not added.
        m_writer.setMessage(TextKey::lookupFailed);
        co_return;
    }
    if (state.actionLock)
        co_return;
    if (!*found) {
        m_writer.setMessage(TextKey::unknownProduct);
    } else if ((*found)->currency != state.currency) {
        m_writer.setMessage(TextKey::currencyUnavailable);
    } else {
        RegisterState& fields = m_writer.fields();
        fields.basket = domain::addProduct(fields.basket, **found);
        m_writer.mark(RegisterField::basket);
    }
}

void EntryFlow::selectCustomer(const domain::Customer& customer) {
    RegisterWriter::Batch batch(m_writer);
    RegisterState& fields = m_writer.fields();
    ++fields.lookupToken;
    fields.customer = customer;
    fields.candidates.clear();
    fields.hasMoreCandidates = false;
    fields.lookup.clear();
    fields.discountInput.clear();
    fields.useReserved = false;
    fields.message.reset();
    m_writer.mark(RegisterFields(RegisterField::customer) | RegisterField::candidates |
                  RegisterField::lookup | RegisterField::discountInput |
                  RegisterField::useReserved | RegisterField::message);
}

void EntryFlow::clearCustomer() {
    RegisterWriter::Batch batch(m_writer);
    RegisterState& fields = m_writer.fields();
    ++fields.lookupToken;
    fields.customer.reset();
    fields.discountInput.clear();
    fields.useReserved = false;
    m_writer.mark(RegisterFields(RegisterField::customer) | RegisterField::discountInput |
                  RegisterField::useReserved);
}

QCoro::Task<> EntryFlow::loadMoreCustomers() {
    const RegisterState& state = m_writer.state();
    const auto* present = presentCredentials(state.credentials);
    if (present == nullptr || state.busyCount > 0 || !state.hasMoreCandidates ||
        state.candidates.empty())
        co_return;
    // The page belongs to the search on screen; it does not start a new one.
    const std::uint64_t token = state.lookupToken;
    const backend::DeviceCredentials credentials = *present;
    beginBusy();
    const auto rows = co_await m_services.backend.searchCustomers(
        credentials, QString::fromStdString(state.lastQuery),
        QString::fromStdString(state.candidates.back().id));
    RegisterWriter::Batch batch(m_writer);
    endBusy();
    if (token != state.lookupToken)
        co_return;
    if (!rows) {
        m_writer.setMessage(TextKey::lookupFailed);
        co_return;
    }
    RegisterState& fields = m_writer.fields();
    fields.candidates.insert(fields.candidates.end(), rows->begin(), rows->end());
    fields.hasMoreCandidates = rows->size() == kCustomerPage;
    m_writer.mark(RegisterField::candidates);
}

void EntryFlow::setLookup(const QString& typed) {
    RegisterWriter::Batch batch(m_writer);
    RegisterState& fields = m_writer.fields();
    ++fields.lookupToken;
    fields.lookup = capUtf16(cleanCashierText(typed), kMaxLookupInput).toStdString();
    fields.candidates.clear();
    fields.hasMoreCandidates = false;
    m_writer.mark(RegisterFields(RegisterField::lookup) | RegisterField::candidates);
}

void EntryFlow::beginBusy() {
    ++m_writer.fields().busyCount;
    m_writer.mark(RegisterField::lookupBusy);
}

void EntryFlow::endBusy() {
    RegisterState& fields = m_writer.fields();
    fields.busyCount = std::max(0, fields.busyCount - 1);
    m_writer.mark(RegisterField::lookupBusy);
}

} // namespace revodivi::ui

#pragma once

#include "terminal/domain/customer.h"
#include "terminal/domain/product.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <string>

namespace revodivi::ui {

class RegisterWriter;
struct RegisterServices;

/// What a scanned or typed entry is (an offer code, a product of the
/// catalogue, a customer, or a barcode to look up) and the customer search
/// it may start, with its candidates and their selection.
class EntryFlow {
public:
    /// Brings the window back to the expanded register (an offer code opens
    /// its panel there).
    using ExpandWindow = std::function<void()>;

    EntryFlow(RegisterWriter& writer, const RegisterServices& services, ExpandWindow expandWindow);

    EntryFlow(const EntryFlow&) = delete;
    EntryFlow& operator=(const EntryFlow&) = delete;

    /// `typed` for the look-up field's entries, false for scans.
    QCoro::Task<> dispatch(std::string entry, bool typed);
    void setLookup(const QString& typed);
    void selectCustomer(const domain::Customer& customer);
    void clearCustomer();
    QCoro::Task<> loadMoreCustomers();
    /// A look-up is on its way: the checkout and the offer's confirmation
    /// wait for it.
    void beginBusy();
    void endBusy();

private:
    void openOfferCode(const std::string& entry);
    void addScannedProduct(const domain::Product& product, bool fromLookUp);
    QCoro::Task<> searchForCustomer(std::string query);
    /// Offline or in demo mode, a member code or phone is taken unverified.
    void noteProvisionalCustomer(const std::string& query);
    QCoro::Task<> lookUpBarcode(std::string barcode);

    RegisterWriter& m_writer;
    const RegisterServices& m_services;
    ExpandWindow m_expandWindow;
};

} // namespace revodivi::ui

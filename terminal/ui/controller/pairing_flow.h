#pragma once

#include <QCoroTask>
#include <QString>

namespace revodivi::ui {

class CatalogueFlow;
class HistoryFlow;
class RegisterWriter;
struct RegisterServices;

/// Pairing this register with a merchant by a code, the demo mode an
/// unpaired register can show, and unpairing, which never leaves an unsent
/// sale or offer confirmation behind.
class PairingFlow {
public:
    PairingFlow(RegisterWriter& writer, const RegisterServices& services, CatalogueFlow& catalogue,
                HistoryFlow& history);

    PairingFlow(const PairingFlow&) = delete;
    PairingFlow& operator=(const PairingFlow&) = delete;

    /// The pairing code as typed: upper-cased, at most 14 characters.
    void setPairCode(const QString& typed);
    QCoro::Task<> pair();
    QCoro::Task<> unpair();
    void enterDemoMode();

private:
    /// Empties the sale on screen: basket, customer and the sale's inputs.
    void clearOpenSale();
    /// Forgets what was shown for the merchant being left: results, history
    /// and the sheets.
    void forgetMerchant();

    RegisterWriter& m_writer;
    const RegisterServices& m_services;
    CatalogueFlow& m_catalogue;
    HistoryFlow& m_history;
};

} // namespace revodivi::ui

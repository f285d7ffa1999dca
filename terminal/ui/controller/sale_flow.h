#pragma once

#include "terminal/backend/device_credentials.h"
#include "terminal/ui/controller/sale_figures.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace revodivi::ui {

class RegisterLoops;
class RegisterStorage;
class RegisterWriter;
struct RegisterServices;

/// The sale on screen: its basket and manual items, the points discount, and
/// the checkout, which writes the sale to the queue before it sends it, so a
/// sale the customer paid for is recorded once whatever fails after.
class SaleFlow {
public:
    /// A manual item was added: the amount field takes the keyboard again.
    using ManualItemAdded = std::function<void()>;

    SaleFlow(RegisterWriter& writer, const RegisterServices& services, RegisterStorage& storage,
             RegisterLoops& loops, ManualItemAdded manualItemAdded);

    SaleFlow(const SaleFlow&) = delete;
    SaleFlow& operator=(const SaleFlow&) = delete;

    /// What the sale on screen adds up to, now.
    [[nodiscard]] SaleFigures figures() const;

    // Each input is held to what the draft stores, so typing or pasting too
    // much never fails the autosave and locks storage.
    void setManualPrice(const QString& typed);
    void setManualName(const QString& typed);
    void addManualItem();
    /// 0 removes the line; the quantity is held at 999.
    void setLineQuantity(const std::string& productId, std::int64_t quantity);
    void removeLine(const std::string& productId);
    void setDiscountInput(const QString& typed);
    /// Spends the customer's reserved reward instead of a typed discount.
    void setUseReserved(bool use);

    QCoro::Task<> checkout();

private:
    /// A message that stops the checkout before the lock is taken, if any.
    [[nodiscard]] std::optional<TextKey> refusal(const SaleFigures& sale) const;
    /// Fetches the customer again and re-checks the discount; a message when
    /// the redemption may not go ahead.
    QCoro::Task<std::optional<TextKey>>
    refreshBeforeRedemption(backend::DeviceCredentials credentials);
    /// Queues and sends the sale; false after a storage failure.
    QCoro::Task<bool> recordSale(backend::DeviceCredentials credentials, SaleFigures sale,
                                 bool wasOnline);

    RegisterWriter& m_writer;
    const RegisterServices& m_services;
    RegisterStorage& m_storage;
    RegisterLoops& m_loops;
    ManualItemAdded m_manualItemAdded;
};

} // namespace revodivi::ui

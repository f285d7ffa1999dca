#pragma once

#include "terminal/backend/device_credentials.h"
#include "terminal/backend/sale_records.h"
#include "terminal/domain/customer.h"
#include "terminal/domain/loyalty_rule.h"
#include "terminal/domain/product.h"
#include "terminal/state/saved_sale.h"
#include "terminal/ui/text/locale.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace revodivi::ui {

enum class WindowState { Expanded, Compact, HiddenLeft, HiddenRight };

/// The word the host's window command takes ("expanded", "hidden-left", ...).
[[nodiscard]] std::string_view windowStateWord(WindowState state);

/// Outcome of the last catalogue refresh.
enum class Verification { Idle, Checking, Connected, Failed };

/// `Checking` until the host first reports; the host's words otherwise.
enum class ScannerStatus { Checking, Ready, PermissionRequired, RestartRequired, Unavailable };

/// The scanner status for a host word; unknown words read as unavailable.
[[nodiscard]] ScannerStatus scannerStatusFromWord(std::string_view word);

struct CredentialsLoading {
    friend bool operator==(const CredentialsLoading&, const CredentialsLoading&) = default;
};
struct CredentialsAbsent {
    friend bool operator==(const CredentialsAbsent&, const CredentialsAbsent&) = default;
};

/// The pairing of this register: not yet restored, not paired, or paired
/// with the stored record.
using Credentials = std::variant<CredentialsLoading, CredentialsAbsent, backend::DeviceCredentials>;

[[nodiscard]] inline const backend::DeviceCredentials* presentCredentials(const Credentials& c) {
    return std::get_if<backend::DeviceCredentials>(&c);
}
[[nodiscard]] inline bool credentialsLoading(const Credentials& c) {
    return std::holds_alternative<CredentialsLoading>(c);
}

/// Every field the register controller owns. Views read it; only the
/// controller writes it.
struct RegisterState {
    Locale locale = Locale::En;
    WindowState windowState = WindowState::Expanded;
    Credentials credentials = CredentialsLoading{};
    bool demoMode = false;
    QString pairCode;
    bool pairingBusy = false;

    std::vector<domain::Product> products;
    domain::LoyaltyRule rule;
    std::optional<std::string> currency;
    std::optional<std::string> merchantName;
    bool merchantActive = true;
    Verification verification = Verification::Idle;
    bool online = true;

    domain::Basket basket;
    std::optional<domain::Customer> customer;
    std::vector<domain::Customer> candidates;
    bool hasMoreCandidates = false;
    std::string lookup;
    std::string lastQuery;
    std::uint64_t lookupToken = 0;
    int busyCount = 0;
    bool actionLock = false;

    std::string discountInput;
    bool useReserved = false;
    std::string manualName;
    std::string manualPrice;
    bool manualInvalid = false;
    /// None: no offer panel; empty: the panel is open without a code.
    std::optional<std::string> offerCode;
    /// The key the sale on screen is recorded under once a checkout of it
    /// has begun; kept in the draft, so a restart can tell a sale already
    /// taken from one still open.
    std::optional<std::string> saleKey;
    /// The sale key came back with a restored draft and the backend has not
    /// yet said whether it holds that sale. Changes with saleKey.
    bool saleKeyUnresolved = false;

    /// The queue's sales, read when the queue was last listed.
    std::vector<state::SavedSale> savedSales;
    int queueCount = 0;

    bool historyOpen = false;
    bool recoveryOpen = false;
    std::vector<backend::SaleHistoryRow> historySales;
    bool historyLoading = false;
    bool historyHasMore = false;
    std::optional<backend::SaleHistoryRow> reversalTarget;
    std::string reversalReason;

    bool pointsSheetOpen = false;
    bool storageLocked = false;
    bool restored = false;
    std::optional<QString> appVersion;
    /// One finished text in the locale it was set in; never translated later.
    std::optional<QString> message;
    ScannerStatus scannerStatus = ScannerStatus::Checking;
    /// The scanner strip's request (access or restart) is on its way.
    bool scannerRequestBusy = false;

    [[nodiscard]] bool lookupBusy() const { return busyCount > 0; }
};

} // namespace revodivi::ui

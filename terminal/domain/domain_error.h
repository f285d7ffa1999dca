#pragma once

#include <stdexcept>
#include <string_view>

namespace revodivi::domain {

/// Fixed failure texts of the money rules. They are for diagnosis only; the
/// interface shows a message from its own text table instead.
inline constexpr std::string_view kUnsupportedCurrency = "Unsupported currency";
inline constexpr std::string_view kInvalidMoneyAmount = "Invalid money amount";

/// Thrown by a rule that was given a value its caller should have validated
/// first (a currency outside the table, an amount that is not a safe
/// integer). what() is the fixed text.
class DomainError : public std::invalid_argument {
public:
    explicit DomainError(std::string_view text)
        : std::invalid_argument(std::string(text)) {}
};

} // namespace revodivi::domain

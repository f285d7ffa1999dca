#pragma once

#include "terminal/domain/backend_error.h"

#include <exception>
#include <string_view>

namespace revodivi::domain {

/// The cashier's message for a failed offer step: the first of the backend's
/// offer error codes (OFFER_BRANCH_UNAVAILABLE before OFFER_UNAVAILABLE, ...)
/// found anywhere in the message decides; none of them gives the general
/// `error` text. Texts come from the offer text table in the locale.
[[nodiscard]] std::string_view offerErrorText(std::string_view message,
                                              std::string_view locale) noexcept;
[[nodiscard]] std::string_view offerErrorText(const BackendError& error,
                                              std::string_view locale) noexcept;
/// For failures thrown as exceptions: what() is the message.
[[nodiscard]] std::string_view offerErrorText(const std::exception& error,
                                              std::string_view locale) noexcept;

} // namespace revodivi::domain

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace revodivi::domain {

/// "VT-" and the six characters, upper case, when the trimmed text is a short
/// member code ("VT", an optional "-", six ASCII letters or digits, any
/// case); otherwise the trimmed text unchanged. Idempotent.
[[nodiscard]] std::string normalizeMemberCode(std::string_view text);

/// True for a member code ("VT-" and 4 to 8 letters or digits, or "VTC" and 3
/// to 24), ignoring spaces and parentheses (and dashes outside the "VT-"
/// form); with allowPhone also for 8 to 15 digits after an optional "+".
[[nodiscard]] bool isCustomerIdentifier(std::string_view text, bool allowPhone = false);

/// A customer noted without a backend look-up: the member code in upper case
/// (separators kept), or an international number "+" and 8 to 15 digits
/// (Arabic digits read, separators dropped, a leading "00" read as "+"), or
/// none.
[[nodiscard]] std::optional<std::string> normalizeOfflineCustomerCode(std::string_view text);

} // namespace revodivi::domain

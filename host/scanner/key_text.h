#pragma once

#include "host/scanner/key_record.h"

#include <optional>
#include <string_view>

namespace revodivi::host {

/// The text a press of `key` forwards to the interface ("A", "7", "Enter",
/// "Tab", " ", "-"), or nothing for keys that carry no text. Shift, Caps Lock
/// and the layout never change it: a scanner's code must read the same
/// whatever the cashier's keyboard is set to.
[[nodiscard]] std::optional<std::string_view> keyText(PhysicalKey key);

} // namespace revodivi::host

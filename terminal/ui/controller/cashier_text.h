#pragma once

#include <QString>

#include <cstddef>

namespace revodivi::ui {

/// Text as the cashier typed or pasted it, fit to be stored or sent: control
/// characters and the invisible direction overrides and isolates (which can
/// make stored text read differently from what was typed) are removed.
[[nodiscard]] QString cleanCashierText(const QString& typed);

/// The first `limit` UTF-16 code units of `text` (as the stores count), never
/// ending inside a surrogate pair.
[[nodiscard]] QString capUtf16(const QString& text, std::size_t limit);

/// A pasted or typed pair code: upper case, without spaces or anything else
/// the cashier cannot see, then at most `limit` characters.
[[nodiscard]] QString normalisePairCode(const QString& typed, std::size_t limit);

} // namespace revodivi::ui

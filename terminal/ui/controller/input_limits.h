#pragma once

#include "terminal/domain/manual_product.h"
#include "terminal/state/register_draft.h"

#include <cstddef>

namespace revodivi::ui {

/// The most each of the cashier's fields holds, in UTF-16 code units (as the
/// draft counts and as a line edit's maximum length counts): no more than
/// the draft stores, so typing or pasting too much never fails the autosave.
inline constexpr std::size_t kMaxLookupInput = state::kMaxDraftLookup;
inline constexpr std::size_t kMaxAmountInput = state::kMaxDraftAmount;
inline constexpr std::size_t kMaxManualNameInput = domain::kMaxManualNameLength;
inline constexpr std::size_t kMaxReversalReasonInput = 240;
/// The pair code as held: twelve characters and two dashes.
inline constexpr std::size_t kMaxPairCodeInput = 14;
/// What the pairing field takes in: room for a pasted code with spaces,
/// which is normalised before it is cut to the code's length.
inline constexpr std::size_t kMaxPastedPairCode = 64;

} // namespace revodivi::ui

#pragma once

#include "terminal/domain/json_number.h"
#include "terminal/state/sale_queue.h"

#include <optional>
#include <string>
#include <vector>

namespace revodivi::state {

/// A sale waiting in the queue, as the register shows and acts on it. Read
/// once from the stored record, leniently (a member of the wrong type reads
/// as absent), and kept beside it: a retry sends the record exactly as it
/// was stored.
struct SavedSale {
    std::string id;
    std::string idempotencyKey;
    std::string currency;
    /// 0 when the record holds no number.
    domain::JsonNumber totalMinor = 0;
    domain::JsonNumber discountMinor = 0;
    /// The backend has not confirmed the sale and the queue holds it for
    /// review ("needs_review").
    bool needsReview = false;
    /// Why a redemption is held; none when the record gives no text.
    std::optional<std::string> reviewReason;
    Json stored;

    /// The sale spends points; its outcome is never guessed.
    [[nodiscard]] bool redeems() const { return discountMinor != 0; }

    friend bool operator==(const SavedSale&, const SavedSale&) = default;
};

[[nodiscard]] SavedSale readSavedSale(const Json& stored);
[[nodiscard]] std::vector<SavedSale> readSavedSales(const QueueDocument& queue);

} // namespace revodivi::state

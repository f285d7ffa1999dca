#pragma once

#include "terminal/backend/device_credentials.h"
#include "terminal/domain/customer.h"
#include "terminal/domain/product.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace revodivi::state {

using Json = nlohmann::ordered_json;

/// The sale the cashier has open, kept across restarts for the same
/// merchant and register. Members in the stored order, after `version`.
struct RegisterDraft {
    std::string merchantId;
    std::string deviceId;
    /// Restored as loaded: up to 200 lines of quantity up to 1000.
    domain::Basket basket;
    std::optional<domain::Customer> customer;
    std::string discountInput;
    bool useReserved = false;
    std::string manualName;
    std::string manualPrice;
    std::string lookup;
    /// The open offer panel's code; none when no panel is open.
    std::optional<std::string> offerCode;
    /// The key a checkout of this sale records it under, written before the
    /// sale is queued: a draft whose key is already queued or recorded is a
    /// sale already taken. Stored only when set.
    std::optional<std::string> saleKey;

    friend bool operator==(const RegisterDraft&, const RegisterDraft&) = default;
};

inline constexpr int kRegisterDraftVersion = 1;
inline constexpr std::size_t kMaxDraftLines = 200;
inline constexpr std::int64_t kMaxDraftQuantity = 1000;
/// The longest text each input member may hold, in UTF-16 code units.
inline constexpr std::size_t kMaxDraftLookup = 200;
inline constexpr std::size_t kMaxDraftManualName = 200;
inline constexpr std::size_t kMaxDraftAmount = 30;
inline constexpr std::size_t kMaxDraftOfferCode = 36;
/// The backend takes idempotency keys of up to 128 characters.
inline constexpr std::size_t kMaxSaleKeyLength = 128;

inline constexpr auto kInvalidDraft = "Invalid saved register draft";
inline constexpr auto kUnsupportedDraft = "Unsupported saved register draft";
inline constexpr auto kInvalidDraftBasket = "Invalid saved register basket";
inline constexpr auto kInvalidDraftCustomer = "Invalid saved register customer";
inline constexpr auto kInvalidDraftInput = "Invalid saved register input";

/// The draft element: `version` 1 first, then the members in order.
void to_json(Json& json, const RegisterDraft& draft);

/// The draft document as stored: `[]`, or one draft element.
[[nodiscard]] Json draftDocument(const RegisterDraft& draft);

/// The stored draft document read for these credentials: none for `[]`, for
/// anything but an array, without credentials, or for another merchant's or
/// register's draft; otherwise the draft, or the text of the first check it
/// fails.
[[nodiscard]] std::expected<std::optional<RegisterDraft>, std::string>
readRegisterDraft(const Json& document,
                  const std::optional<backend::DeviceCredentials>& credentials);

/// The host's answer for the stored draft (its text) read as readRegisterDraft
/// reads the document; text the stored-document reader refuses fails with its
/// failure ("Invalid saved register draft" unless the text is not JSON).
[[nodiscard]] std::expected<std::optional<RegisterDraft>, std::string>
readStoredDraft(const Json& answer, const std::optional<backend::DeviceCredentials>& credentials);

} // namespace revodivi::state

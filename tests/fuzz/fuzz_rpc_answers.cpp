// The backend's answers as the terminal reads them: the HTTP status and body
// through the one answer reader, then the mapping of the procedure the first
// byte picks. The second byte picks the status of the error-shape case. An
// answer maps to a record the register can use, or fails with the backend's
// own error object or one of the client's fixed texts; nothing throws past
// the readers that the client does not guard.
#include "fuzz_check.h"
#include "json_depth.h"
#include "terminal/backend/backend_result.h"
#include "terminal/backend/bootstrap_mapping.h"
#include "terminal/backend/device_credentials.h"
#include "terminal/backend/rpc_transport.h"
#include "terminal/backend/sale_records.h"
#include "terminal/domain/currency.h"
#include "terminal/domain/customer.h"
#include "terminal/domain/json_number.h"
#include "terminal/domain/offer_details.h"
#include "terminal/domain/product.h"
#include "terminal/domain/text.h"

#include <array>
#include <cstdint>
#include <string>

using namespace revodivi;
using namespace revodivi::backend;

namespace {

constexpr auto kNotJson = "The backend answered with a body that is not JSON";
const std::string kPairedMerchant = "merchant-1";

std::string dumped(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

/// A record written and read again is the same record; compared as JSON,
/// where a number JSON cannot hold is null both times.
template <typename Record> void checkRoundTrip(const Record& record) {
    const Json written = record;
    FUZZ_CHECK(dumped(Json(written.get<Record>())) == dumped(written));
}

void checkErrorShape(int status, const QByteArray& body) {
    const BackendResult<RpcAnswer> answer = interpretAnswer(status, body);
    const Json parsed = Json::parse(body.begin(), body.end(), nullptr, false);
    const bool success = status >= 200 && status < 300;
    // A body nested far deeper than any answer is refused, whatever else it
    // is: the terminal could not copy it. Up to 64 levels are read.
    const std::size_t depth = fuzz::depthOf(parsed);
    if (depth > 66) {
        FUZZ_CHECK(!answer.has_value() && answer.error().code.empty());
        return;
    }
    if (depth > 64)
        return;
    if (answer) {
        FUZZ_CHECK(success || status == 404);
        if (!body.trimmed().isEmpty())
            FUZZ_CHECK(answer->json == parsed);
        return;
    }
    const BackendError& error = answer.error();
    if (success) {
        FUZZ_CHECK(parsed.is_discarded());
        FUZZ_CHECK(error.code.empty() && error.message == kNotJson);
        return;
    }
    FUZZ_CHECK(!(status == 404 && parsed.is_array()));
    if (parsed.is_object()) {
        FUZZ_CHECK(error == parsed.get<BackendError>());
    } else {
        // Not the error object: the body itself, with no code to act upon.
        FUZZ_CHECK(error.code.empty() && error.message == body.toStdString());
    }
}

void checkBootstrap(const Json& answer) {
    const auto mapped = mapBootstrap(answer, kPairedMerchant);
    if (!mapped) {
        FUZZ_CHECK(mapped.error().code.empty());
        FUZZ_CHECK(mapped.error().message == kMerchantNotVerified ||
                   mapped.error().message == kCurrencyNeedsRefresh);
        return;
    }
    const domain::BootstrapData& data = *mapped;
    FUZZ_CHECK(data.merchant.id == kPairedMerchant);
    FUZZ_CHECK(!data.merchant.name.empty() &&
               domain::trimWhiteSpace(data.merchant.name) == data.merchant.name);
    FUZZ_CHECK(domain::isSupportedCurrency(data.merchant.currency));
    FUZZ_CHECK(data.rule.currency == data.merchant.currency);
    FUZZ_CHECK(data.rule.currencyMinorDigits ==
               domain::currencyMinorDigits(data.merchant.currency));
    for (const domain::Product& product : data.products) {
        FUZZ_CHECK(product.currency == data.merchant.currency);
        FUZZ_CHECK(domain::isSafeInteger(product.priceMinor) && product.priceMinor >= 0);
        FUZZ_CHECK(!product.nameAr.empty() || product.name.empty());
    }
    checkRoundTrip(data);
}

void checkSaleResult(const Json& answer) {
    const RecordedAnswer recorded = readRecordedAnswer(answer);
    FUZZ_CHECK((recorded == RecordedAnswer::Recorded) == answer.is_object());
    const std::optional<SaleResult> result = readSaleResult(answer);
    if (!result)
        return;
    FUZZ_CHECK(answer.is_object());
    FUZZ_CHECK(domain::isSafeInteger(result->points));
    FUZZ_CHECK(domain::isSafeInteger(result->redeemed_points));
    FUZZ_CHECK(result->status == domain::readText(answer, "status"));
}

/// The list procedures: an element that cannot be read fails the whole
/// answer, by the exception the client's list reader catches.
template <typename Row> void checkList(const Json& answer) {
    if (!answer.is_array())
        return;
    for (const Json& element : answer) {
        try {
            static_cast<void>(element.get<Row>());
        } catch (const std::exception&) {
            continue;
        }
    }
}

void checkCustomers(const Json& answer) {
    checkList<domain::Customer>(answer);
    if (!answer.is_array())
        return;
    for (const Json& element : answer) {
        if (!element.is_object())
            continue;
        const Json* pending = domain::findMember(element, "pendingRedemption");
        if (pending != nullptr && !pending->is_null() && !pending->is_object())
            continue;
        checkRoundTrip(element.get<domain::Customer>());
    }
}

void checkProduct(const Json& answer) {
    // The look-up reads any object as a product: it must never throw.
    if (answer.is_object())
        checkRoundTrip(answer.get<domain::Product>());
}

void checkOffer(const Json& answer) {
    // The panel reads any object as an offer's details.
    if (answer.is_object())
        checkRoundTrip(answer.get<domain::OfferDetails>());
}

/// The credentials pairing answers are stored as they were read, and must
/// read back the same from the keychain.
void checkPairing(const Json& answer) {
    const Json& body = answer.is_array() && !answer.empty() ? answer.front() : answer;
    const DeviceCredentials credentials{.deviceId = domain::readText(body, "device_id"),
                                        .deviceToken = domain::readText(body, "device_token"),
                                        .merchantId =
                                            loose::asText(domain::findMember(body, "merchant_id")),
                                        .deviceLabel = domain::readText(body, "device_label"),
                                        .merchantName = std::nullopt};
    const Json stored = credentials;
    FUZZ_CHECK(stored.get<DeviceCredentials>() == credentials);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const QByteArray body(reinterpret_cast<const char*>(data + 2),
                          static_cast<qsizetype>(size - 2));
    if (data[0] % 8 == 0) {
        static constexpr std::array kStatuses{200, 201, 204, 300, 400, 401, 403,
                                              404, 409, 422, 500, 502, 503};
        checkErrorShape(kStatuses[data[1] % kStatuses.size()], body);
        return 0;
    }
    const BackendResult<RpcAnswer> answer = interpretAnswer(200, body);
    if (!answer)
        return 0;
    const Json& json = answer->json;
    switch (data[0] % 8) {
    case 1:
        checkBootstrap(json);
        break;
    case 2:
        checkSaleResult(json);
        break;
    case 3:
        checkCustomers(json);
        break;
    case 4:
        checkList<SaleHistoryRow>(json);
        break;
    case 5:
        checkProduct(json);
        break;
    case 6:
        checkOffer(json);
        break;
    default:
        checkPairing(json);
        break;
    }
    return 0;
}

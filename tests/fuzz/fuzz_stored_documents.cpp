// The terminal's stored documents read back through its own stores, with the
// fuzzer's text as what the host answers for the stored document. The first
// byte picks the document: the sale queue, the offer attempts, the register
// draft or the device credentials. A document a store accepts must come back
// the same after the store writes it, and a refusal must carry one of the
// store's fixed texts, never parts of the document.
#include "finished_task.h"
#include "fuzz_check.h"
#include "json_depth.h"
#include "terminal/state/credential_access.h"
#include "terminal/state/draft_store.h"
#include "terminal/state/offer_attempt_store.h"
#include "terminal/state/register_draft.h"
#include "terminal/state/stored_json.h"
#include "terminal/state/terminal_sale_store.h"
#include "tests/support/fakes/fake_host.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace revodivi;
using namespace revodivi::state;
using fuzz::depthOf;
using fuzz::finishedResult;

namespace {

/// What the parser says about text that is not JSON; shown only for the
/// documents that hold no secrets.
bool isParserMessage(const std::string& failure) {
    return failure.starts_with("[json.exception.parse_error");
}

void checkQueue(std::string_view text) {
    testing::FakeHost host;
    host.documents["queue"] = std::string(text);
    TerminalSaleStore store(&host);
    auto loaded = finishedResult(store.load());
    if (!loaded) {
        // Sales hold customers' phone numbers: the parser's text never shows.
        FUZZ_CHECK(loaded.error() == kSavedSalesUnreadable);
        return;
    }
    for (const Json& sale : *loaded) {
        FUZZ_CHECK(isTextMember(sale, "idempotencyKey"));
        FUZZ_CHECK(isSafeIntegerValue(memberOf(sale, "totalMinor")));
        FUZZ_CHECK(depthOf(sale) < kMaxStoredDepth);
    }
    FUZZ_CHECK(finishedResult(store.save(*loaded)).has_value());
    const auto again = finishedResult(store.load());
    FUZZ_CHECK(again.has_value() && *again == *loaded);
}

void checkAttempts(std::string_view text) {
    testing::FakeHost host;
    host.documents["attempts"] = std::string(text);
    OfferAttemptStore store(&host);
    auto loaded = finishedResult(store.loadAttempts());
    if (!loaded) {
        FUZZ_CHECK(loaded.error() == kInvalidOfferRecoveryData || isParserMessage(loaded.error()));
        return;
    }
    FUZZ_CHECK(loaded->size() <= kMaxOfferAttempts);
    for (const Json& stored : *loaded) {
        FUZZ_CHECK(isValidOfferAttempt(stored));
        OfferAttempt attempt;
        try {
            attempt = stored.get<OfferAttempt>();
        } catch (const std::invalid_argument&) {
            // Request items are not examined by the load; the panel skips an
            // attempt it cannot read.
            continue;
        }
        const Json written = attempt;
        FUZZ_CHECK(isValidOfferAttempt(written));
        FUZZ_CHECK(written.get<OfferAttempt>() == attempt);
    }
    // An update that changes nothing writes the document back as it was read.
    const auto unchanged = [](AttemptsDocument document) { return document; };
    FUZZ_CHECK(finishedResult(store.updateAttempts(unchanged)).has_value());
    const auto again = finishedResult(store.loadAttempts());
    FUZZ_CHECK(again.has_value() && *again == *loaded);
}

void checkDraft(std::string_view text) {
    testing::FakeHost host;
    host.documents["draft"] = std::string(text);
    DraftStore store(&host);
    const DeviceCredentials credentials{.deviceId = "device-1",
                                        .deviceToken = "token-1",
                                        .merchantId = "merchant-1",
                                        .deviceLabel = "Till 1",
                                        .merchantName = std::nullopt};
    const auto loaded = finishedResult(store.loadDraft(credentials));
    if (!loaded) {
        static const std::vector<std::string> kFailures{kInvalidDraft, kUnsupportedDraft,
                                                        kInvalidDraftBasket, kInvalidDraftCustomer,
                                                        kInvalidDraftInput};
        FUZZ_CHECK(std::ranges::count(kFailures, loaded.error()) == 1 ||
                   isParserMessage(loaded.error()));
        return;
    }
    if (!loaded->has_value())
        return;
    const RegisterDraft& draft = **loaded;
    FUZZ_CHECK(draft.merchantId == credentials.merchantId &&
               draft.deviceId == credentials.deviceId);
    FUZZ_CHECK(draft.basket.size() <= kMaxDraftLines);
    // A restored draft is written again at the cashier's next change: the
    // write must take it, and the next start must find the same sale.
    const auto written = finishedResult(store.writeDraft(draft));
    FUZZ_CHECK(written.has_value());
    const auto again = finishedResult(store.loadDraft(credentials));
    FUZZ_CHECK(again.has_value() && again->has_value());
    // Compared as stored: numbers JSON cannot hold are written as null.
    FUZZ_CHECK(compactJsonText(draftDocument(**again)) == compactJsonText(draftDocument(draft)));
}

void checkCredentials(std::string_view text) {
    testing::FakeHost host;
    host.credentials = std::string(text);
    CredentialAccess access(&host);
    const auto loaded = finishedResult(access.loadCredentials());
    if (!loaded) {
        // The stored text holds the device token: the parser's text never shows.
        FUZZ_CHECK(loaded.error() == kUnreadableCredentials);
        return;
    }
    if (!loaded->has_value())
        return;
    FUZZ_CHECK(finishedResult(access.saveCredentials(**loaded)).has_value());
    const auto again = finishedResult(access.loadCredentials());
    FUZZ_CHECK(again.has_value() && *again == *loaded);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0:
        checkQueue(text);
        break;
    case 1:
        checkAttempts(text);
        break;
    case 2:
        checkDraft(text);
        break;
    default:
        checkCredentials(text);
        break;
    }
    return 0;
}

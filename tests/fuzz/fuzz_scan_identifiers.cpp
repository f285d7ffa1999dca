// The scan buffer and the identifier recognisers over arbitrary key streams.
// Input: records of [gap in ms][key length 0-7][key bytes]; a length of 0
// means Enter.
#include "fuzz_check.h"
#include "terminal/domain/customer_identifier.h"
#include "terminal/domain/offer_code.h"
#include "terminal/domain/scan_buffer.h"
#include "terminal/domain/text.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace revodivi::domain;

namespace {

std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t position = 0; position < text.size(); ++count) {
        static_cast<void>(decodeUtf8(text, position));
    }
    return count;
}

bool hasWhiteSpace(std::string_view text) {
    for (std::size_t position = 0; position < text.size();) {
        if (isWhiteSpace(decodeUtf8(text, position))) {
            return true;
        }
    }
    return false;
}

void checkIdentifiers(std::string_view text) {
    const std::string member = normalizeMemberCode(text);
    FUZZ_CHECK(normalizeMemberCode(member) == member);
    if (isCustomerIdentifier(text)) {
        FUZZ_CHECK(isCustomerIdentifier(text, true));
    }
    if (const std::optional<std::string> offline = normalizeOfflineCustomerCode(text)) {
        FUZZ_CHECK(!offline->empty());
        FUZZ_CHECK(normalizeOfflineCustomerCode(*offline) == offline);
    }
    if (isOfferCode(text)) {
        const std::string canonical = normalizeOfferCode(text);
        FUZZ_CHECK(isOfferCode(canonical));
        FUZZ_CHECK(normalizeOfferCode(canonical) == canonical);
    } else {
        static_cast<void>(normalizeOfferCode(text));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkIdentifiers(input);

    ScanBuffer buffer;
    std::int64_t now = 0;
    std::size_t position = 0;
    while (position + 2 <= input.size()) {
        now += static_cast<std::uint8_t>(input[position]);
        const std::size_t length = static_cast<std::uint8_t>(input[position + 1]) % 8;
        position += 2;
        const std::string_view key =
            length == 0 ? std::string_view("Enter") : input.substr(position, length);
        position += length == 0 ? 0 : key.size();

        const ScanBuffer before = buffer;
        ScanStep step = feedScanKey(buffer, key, std::chrono::milliseconds(now));
        FUZZ_CHECK(buffer == before);
        FUZZ_CHECK(characters(step.buffer.value) <= kScanBufferLength);
        FUZZ_CHECK(!hasWhiteSpace(step.buffer.value));
        if (step.scan) {
            FUZZ_CHECK(characters(*step.scan) >= kScanMinLength);
            FUZZ_CHECK(step.buffer == ScanBuffer{});
            checkIdentifiers(*step.scan);
        }
        buffer = std::move(step.buffer);
    }
    return 0;
}

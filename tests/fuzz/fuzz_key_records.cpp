// Key events from the X server's recording as the scanner listener takes
// them: the repeat classifier, the key map and the key texts, and the bounded
// queue between the tap's thread and the listener. The first byte is the
// queue's capacity (1 to 8); then two bytes an event: [flags][X key code],
// where flag bit 0 means a press, bits 1-6 add that many milliseconds to
// the server time, and bit 7 makes the listener take one record first.
#include "fuzz_check.h"
#include "host/scanner/key_record_queue.h"
#include "host/scanner/key_text.h"
#include "host/scanner/linux/evdev_key_map.h"
#include "host/scanner/linux/key_repeat_classifier.h"

#include <bitset>
#include <cstdint>
#include <deque>
#include <optional>
#include <variant>

using namespace revodivi::host;

namespace {

bool isForwardedText(std::string_view text) {
    return text == "Enter" || text == "Tab" ||
           (text.size() == 1 && text[0] >= ' ' && text[0] <= '~' &&
            !(text[0] >= 'a' && text[0] <= 'z'));
}

/// The listener takes what the queue holds; it must be what the tap queued
/// and the queue kept, in order.
void takeOne(KeyRecordQueue& queue, std::deque<KeyRecord>& expected) {
    const KeyTapReceive received = queue.receive(std::chrono::milliseconds(0));
    if (expected.empty()) {
        FUZZ_CHECK(std::holds_alternative<KeyTapTimedOut>(received));
        return;
    }
    FUZZ_CHECK(std::holds_alternative<KeyRecord>(received));
    FUZZ_CHECK(std::get<KeyRecord>(received) == expected.front());
    expected.pop_front();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t capacity = data[0] % 8 + 1;
    KeyRecordQueue queue(capacity);
    std::deque<KeyRecord> expected;
    std::size_t dropped = 0;

    KeyRepeatClassifier repeats;
    std::bitset<256> down;
    std::uint32_t serverTime = 0xfffff000; // wraps within a long input
    struct Release {
        std::uint8_t keycode;
        std::uint32_t time;
    };
    std::optional<Release> lastRelease;

    for (std::size_t at = 1; at + 2 <= size; at += 2) {
        const std::uint8_t flags = data[at];
        const std::uint8_t keycode = data[at + 1];
        const bool press = (flags & 1) != 0;
        serverTime += (flags >> 1) & 0x3f;
        if ((flags & 0x80) != 0)
            takeOne(queue, expected);

        const KeyEventKind kind = repeats.classify(press, keycode, serverTime);
        if (!press) {
            FUZZ_CHECK(kind == KeyEventKind::Release);
        } else if (down.test(keycode)) {
            // Held: the key is still down from its press.
            FUZZ_CHECK(kind == KeyEventKind::Repeat);
        } else if (!(lastRelease && lastRelease->keycode == keycode &&
                     lastRelease->time == serverTime)) {
            // A new press is never lost, however fast a scanner types.
            FUZZ_CHECK(kind == KeyEventKind::Press);
        }
        if (press) {
            down.set(keycode);
            lastRelease.reset();
        } else {
            down.reset(keycode);
            lastRelease = Release{keycode, serverTime};
        }

        const PhysicalKey key = physicalKeyForXKeycode(keycode);
        FUZZ_CHECK(keycode >= 8 || key == PhysicalKey::Other);
        if (const auto text = keyText(key))
            FUZZ_CHECK(isForwardedText(*text));
        else
            FUZZ_CHECK(key == PhysicalKey::Other);

        const KeyRecord record{.timestamp = std::chrono::steady_clock::time_point(
                                   std::chrono::milliseconds(serverTime)),
                               .kind = kind,
                               .key = key,
                               .nativeCode = keycode};
        const bool queued = queue.push(record);
        FUZZ_CHECK(queued == (expected.size() < capacity));
        if (queued)
            expected.push_back(record);
        else
            ++dropped;
    }
    FUZZ_CHECK(queue.droppedCount() == dropped);
    queue.close();
    while (!expected.empty())
        takeOne(queue, expected);
    FUZZ_CHECK(std::holds_alternative<KeyTapClosed>(queue.receive(std::chrono::milliseconds(0))));
    return 0;
}

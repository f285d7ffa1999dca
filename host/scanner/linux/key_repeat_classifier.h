#pragma once

#include "host/scanner/key_record.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>

namespace revodivi::host {

/// Tells an X key press from the auto-repeats of a held key. The recorded
/// stream shows a repeat either as another press of a key that is still down,
/// or, for clients without detectable auto-repeat, as a release and a press
/// of the same key with the same server time.
///
/// The second form is only believed once the key has been down for at least
/// kRepeatDelayFloor: a scanner typing "11" releases and presses the same key
/// within one millisecond too, and its second "1" must not be lost.
class KeyRepeatClassifier {
public:
    static constexpr std::uint32_t kRepeatDelayFloorMs = 100;

    /// `serverTime` is the event's X server time in milliseconds (it wraps).
    [[nodiscard]] KeyEventKind classify(bool press, std::uint8_t keycode, std::uint32_t serverTime);

private:
    struct Release {
        std::uint8_t keycode;
        std::uint32_t time;
    };

    std::bitset<256> m_down;
    std::array<std::uint32_t, 256> m_pressedAt{};
    std::optional<Release> m_lastRelease;
};

} // namespace revodivi::host

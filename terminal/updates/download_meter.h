#pragma once

#include "terminal/updates/updater_port.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace revodivi::updates {

/// Counts a download's progress records into the percent the banner shows.
/// The percent stops at 99: the bytes are only usable once verified, which
/// happens after the last chunk, so 100 would promise what is not there yet.
class DownloadMeter {
public:
    static constexpr int kHighestPercent = 99;

    void record(const DownloadProgressEvent& event) {
        switch (event.kind) {
        case DownloadProgressEvent::Kind::Started:
            m_total = event.contentLength;
            m_received = 0;
            break;
        case DownloadProgressEvent::Kind::Progress:
            m_received += event.chunkLength;
            break;
        case DownloadProgressEvent::Kind::Finished:
            break;
        }
    }

    /// None while no positive length is known.
    [[nodiscard]] std::optional<int> percent() const {
        if (!m_total || *m_total <= 0)
            return std::nullopt;
        const std::int64_t share = std::max<std::int64_t>(0, m_received) * 100 / *m_total;
        return static_cast<int>(std::min<std::int64_t>(kHighestPercent, share));
    }

private:
    std::optional<std::int64_t> m_total;
    std::int64_t m_received = 0;
};

} // namespace revodivi::updates

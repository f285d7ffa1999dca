#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace revodivi::updates {

/// Where the terminal's own update stands, as the banner shows it.
struct UpdateState {
    enum class Kind {
        Idle,        ///< nothing has happened yet
        Checking,    ///< a check is running
        Current,     ///< the last check found no newer release
        Downloading, ///< a release was found and is being downloaded
        Ready,       ///< downloaded; waits for the cashier
        Installing,  ///< the cashier started the install
        Error,       ///< the last check, download or install failed
    };

    Kind kind = Kind::Idle;
    /// The release's version text: Downloading, Ready and Installing only.
    QString version;
    /// 0 to 99 while Downloading when the server announced a length.
    std::optional<int> percent;

    [[nodiscard]] static UpdateState idle() { return {}; }
    [[nodiscard]] static UpdateState checking() { return {.kind = Kind::Checking}; }
    [[nodiscard]] static UpdateState current() { return {.kind = Kind::Current}; }
    [[nodiscard]] static UpdateState downloading(QString version, std::optional<int> percent) {
        return {.kind = Kind::Downloading, .version = std::move(version), .percent = percent};
    }
    [[nodiscard]] static UpdateState ready(QString version) {
        return {.kind = Kind::Ready, .version = std::move(version)};
    }
    [[nodiscard]] static UpdateState installing(QString version) {
        return {.kind = Kind::Installing, .version = std::move(version)};
    }
    [[nodiscard]] static UpdateState error() { return {.kind = Kind::Error}; }

    friend bool operator==(const UpdateState&, const UpdateState&) = default;
};

} // namespace revodivi::updates

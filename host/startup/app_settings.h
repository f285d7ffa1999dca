#pragma once

#include <QString>

namespace revodivi::host {

inline constexpr auto kProductName = "VELTO Revodivi";
inline constexpr auto kUpdateManifestPath =
    "/storage/v1/object/public/velto-terminal-updates/production/latest.json";

/// The terminal's build-time configuration. Development builds let the
/// environment override each value (REVODIVI_BACKEND_URL, REVODIVI_ANON_KEY,
/// REVODIVI_UPDATE_ENDPOINT, REVODIVI_RELEASE_PUBLIC_KEY); release builds
/// ignore the environment, so nobody can point a shipped terminal at another
/// backend or another release key.
struct AppSettings {
    QString backendUrl;
    QString anonKey;
    QString updateEndpoint;
    QString releasePublicKey;
    QString packageKind;
};

[[nodiscard]] AppSettings loadAppSettings();

} // namespace revodivi::host

#include "host/startup/app_settings.h"

#include "revodivi/build_settings.h"

#include <QtGlobal>

namespace revodivi::host {

namespace {

QString setting(const char* builtIn, [[maybe_unused]] const char* environmentName) {
#ifdef REVODIVI_DEVELOPMENT
    if (qEnvironmentVariableIsSet(environmentName))
        return qEnvironmentVariable(environmentName);
#endif
    return QString::fromUtf8(builtIn);
}

QString withoutTrailingSlashes(QString url) {
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

} // namespace

AppSettings loadAppSettings() {
    AppSettings settings;
    settings.backendUrl = setting(build::kBackendUrl, "REVODIVI_BACKEND_URL");
    settings.anonKey = setting(build::kAnonKey, "REVODIVI_ANON_KEY");
    settings.updateEndpoint = setting(build::kUpdateEndpoint, "REVODIVI_UPDATE_ENDPOINT");
    if (settings.updateEndpoint.isEmpty() && !settings.backendUrl.isEmpty())
        settings.updateEndpoint =
            withoutTrailingSlashes(settings.backendUrl) + QLatin1String(kUpdateManifestPath);
    settings.releasePublicKey = setting(build::kReleasePublicKey, "REVODIVI_RELEASE_PUBLIC_KEY");
    settings.packageKind = QString::fromUtf8(build::kPackageKind);
    return settings;
}

} // namespace revodivi::host

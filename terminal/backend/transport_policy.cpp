#include "terminal/backend/transport_policy.h"

#include <QHostAddress>
#include <QUrl>

namespace revodivi::backend {

namespace {

[[maybe_unused]] bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool isTransportAllowed(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return true;
#ifdef REVODIVI_DEVELOPMENT
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return isLoopbackHost(url.host());
#endif
    return false;
}

} // namespace revodivi::backend

#include "terminal/platform/qt_reachability.h"

#include <QNetworkInformation>

namespace revodivi::platform {

namespace {

bool isReachable(QNetworkInformation::Reachability reachability) {
    // Unknown means the backend cannot tell; requests decide then.
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

} // namespace

QtReachability::QtReachability(QObject* parent)
    : Reachability(parent) {
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation* information = QNetworkInformation::instance();
    if (information == nullptr)
        return;
    m_online = isReachable(information->reachability());
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                apply(isReachable(reachability));
            });
}

void QtReachability::apply(bool online) {
    if (online == m_online)
        return;
    m_online = online;
    emit onlineChanged(online);
}

} // namespace revodivi::platform

#pragma once

class QUrl;

namespace revodivi::backend {

/// HTTPS and WSS for every host. Plain http and ws are accepted only for
/// loopback hosts, and only in development and test builds.
[[nodiscard]] bool isTransportAllowed(const QUrl& url);

} // namespace revodivi::backend

#pragma once

#include "gateway/http_server.h"

#include <string>

namespace revodivi::gateway {

class FaultInjector;
class RealtimeHub;
class RpcHandler;

// /__revodivi/...: endpoints that exist only when the gateway runs for tests.
//   GET|POST|DELETE faults   list, add (an object or a list) or clear faults
//   POST broadcast           {"topic", "event", "payload", "form": "text"|"binary"}
//   GET stats                database calls by procedure, realtime sessions
class TestEndpoints {
public:
    TestEndpoints(FaultInjector& faults, RealtimeHub& hub, const RpcHandler& rpc,
                  std::string defaultTopic);

    [[nodiscard]] HttpResponse handle(const HttpRequest& request, const QByteArray& subPath);

private:
    [[nodiscard]] HttpResponse faults(const HttpRequest& request);
    [[nodiscard]] HttpResponse broadcast(const HttpRequest& request);
    [[nodiscard]] HttpResponse stats() const;

    FaultInjector& m_faults;
    RealtimeHub& m_hub;
    const RpcHandler& m_rpc;
    std::string m_defaultTopic;
};

} // namespace revodivi::gateway

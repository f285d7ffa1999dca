#pragma once

#include "http_connection.h"
#include "procedure_call.h"

#include <string>

namespace revodivi::bench {

/// Calls through the gateway's HTTP front on a keep-alive connection of the
/// register's own.
class GatewayTransport final : public Transport {
public:
    GatewayTransport(EventLoop& loop, sockaddr_in gateway, std::string anonKey);
    void call(const ProcedureCall& call, Done done) override;
    void reset() override { m_connection.close(); }

private:
    HttpConnection m_connection;
    std::string m_headers;
};

/// The request text for a procedure call, with the key in both headers.
[[nodiscard]] std::string rpcRequest(const std::string& anonKey, const ProcedureCall& call);

} // namespace revodivi::bench

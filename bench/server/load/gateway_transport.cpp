#include "gateway_transport.h"

namespace revodivi::bench {

namespace {

std::string headersFor(const std::string& anonKey) {
    return "Host: 127.0.0.1\r\napikey: " + anonKey + "\r\nAuthorization: Bearer " + anonKey +
           "\r\nContent-Type: application/json\r\nContent-Profile: public\r\nContent-Length: ";
}

std::string request(const std::string& headers, const ProcedureCall& call) {
    const std::string body = call.arguments.dump();
    return "POST /rest/v1/rpc/" + call.procedure + " HTTP/1.1\r\n" + headers +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

std::string rpcRequest(const std::string& anonKey, const ProcedureCall& call) {
    return request(headersFor(anonKey), call);
}

GatewayTransport::GatewayTransport(EventLoop& loop, sockaddr_in gateway, std::string anonKey)
    : m_connection(loop, gateway)
    , m_headers(headersFor(anonKey)) {}

void GatewayTransport::call(const ProcedureCall& call, Done done) {
    m_connection.send(request(m_headers, call), [done = std::move(done)](HttpAnswer http) {
        CallAnswer answer;
        if (!http.answered) {
            answer.kind = CallAnswer::Kind::Unknown;
        } else if (http.status == 204) {
            answer.kind = CallAnswer::Kind::Done;
            answer.body = "null";
        } else if (http.status >= 200 && http.status < 300) {
            answer.kind = CallAnswer::Kind::Done;
            answer.body = std::move(http.body);
        } else {
            const auto error = nlohmann::json::parse(http.body, nullptr, false);
            answer.code = error.is_object() && error.contains("code") && error["code"].is_string()
                              ? error["code"].get<std::string>()
                              : "HTTP" + std::to_string(http.status);
            answer.kind = kindOfFailure(answer.code);
            answer.body = std::move(http.body);
        }
        done(std::move(answer));
    });
}

} // namespace revodivi::bench

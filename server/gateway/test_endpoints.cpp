#include "gateway/test_endpoints.h"

#include "gateway/error_mapping.h"
#include "gateway/fault_injection.h"
#include "gateway/realtime_hub.h"
#include "gateway/rpc_handler.h"

#include <nlohmann/json.hpp>

namespace revodivi::gateway {

namespace {

HttpResponse jsonAnswer(const nlohmann::ordered_json& json) {
    return HttpResponse::json(200, json.dump());
}

HttpResponse badRequest(const std::string& message) {
    return HttpResponse::json(400, errorBody("", message));
}

} // namespace

TestEndpoints::TestEndpoints(FaultInjector& faults, RealtimeHub& hub, const RpcHandler& rpc,
                             std::string defaultTopic)
    : m_faults(faults)
    , m_hub(hub)
    , m_rpc(rpc)
    , m_defaultTopic(std::move(defaultTopic)) {}

HttpResponse TestEndpoints::handle(const HttpRequest& request, const QByteArray& subPath) {
    // The bodies are read with the JSON library's typed accessors; a member
    // of the wrong type is the caller's mistake, not the gateway's end.
    try {
        if (subPath == "faults") {
            return faults(request);
        }
        if (subPath == "broadcast" && request.method == "POST") {
            return broadcast(request);
        }
    } catch (const nlohmann::json::exception&) {
        return badRequest("a member has the wrong type");
    }
    if (subPath == "stats" && request.method == "GET") {
        return stats();
    }
    return HttpResponse::json(404, errorBody("", "No such test endpoint"));
}

HttpResponse TestEndpoints::faults(const HttpRequest& request) {
    if (request.method == "DELETE") {
        m_faults.clear();
    } else if (request.method == "POST") {
        const auto body =
            nlohmann::ordered_json::parse(request.body.begin(), request.body.end(), nullptr, false);
        if (body.is_discarded()) {
            return badRequest("invalid JSON");
        }
        const auto rules = body.is_array() ? body : nlohmann::ordered_json::array({body});
        std::vector<FaultRule> parsed;
        for (const auto& item : rules) {
            auto rule = FaultInjector::parseRule(item);
            if (!rule) {
                return badRequest(rule.error());
            }
            parsed.push_back(std::move(*rule));
        }
        for (FaultRule& rule : parsed) {
            m_faults.add(std::move(rule));
        }
    } else if (request.method != "GET") {
        return HttpResponse::json(405, errorBody("", "Method not allowed"));
    }
    nlohmann::ordered_json answer;
    answer["faults"] = m_faults.describe();
    return jsonAnswer(answer);
}

HttpResponse TestEndpoints::broadcast(const HttpRequest& request) {
    const auto body = request.body.trimmed().isEmpty()
                          ? nlohmann::ordered_json::object()
                          : nlohmann::ordered_json::parse(request.body.begin(), request.body.end(),
                                                          nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        return badRequest("invalid JSON");
    }
    std::string topic = body.value("topic", m_defaultTopic);
    if (topic.rfind("realtime:", 0) != 0) {
        topic = "realtime:" + topic;
    }
    const std::string form = body.value("form", std::string("text"));
    if (form != "text" && form != "binary") {
        return badRequest("form must be text or binary");
    }
    const int delivered =
        m_hub.broadcast(topic, body.value("event", std::string("release")),
                        body.value("payload", nlohmann::ordered_json::object()),
                        form == "binary" ? BroadcastForm::Binary : BroadcastForm::Text);
    nlohmann::ordered_json answer;
    answer["delivered"] = delivered;
    return jsonAnswer(answer);
}

HttpResponse TestEndpoints::stats() const {
    nlohmann::ordered_json answer;
    answer["database_calls"] = nlohmann::ordered_json::object();
    for (const auto& [procedure, count] : m_rpc.databaseCalls()) {
        answer["database_calls"][procedure] = count;
    }
    answer["arrivals"] = nlohmann::ordered_json::object();
    for (const auto& [procedure, count] : m_rpc.arrivals()) {
        answer["arrivals"][procedure] = count;
    }
    answer["realtime_sessions"] = m_hub.sessionCount();
    return jsonAnswer(answer);
}

} // namespace revodivi::gateway

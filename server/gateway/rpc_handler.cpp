#include "gateway/rpc_handler.h"

#include "gateway/error_mapping.h"
#include "gateway/fault_injection.h"
#include "gateway/pg_pool.h"

#include <nlohmann/json.hpp>

#include <QTimer>

#include <optional>

namespace revodivi::gateway {

namespace {

constexpr qint64 kMinimumReloadIntervalMs = 1000;

std::optional<std::string> optionalText(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

std::string joined(const std::set<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys) {
        if (!text.empty()) {
            text += ", ";
        }
        text += key;
    }
    return text;
}

} // namespace

RpcHandler::RpcHandler(PgPool& pool, CatalogLoader loader, FaultInjector* faults, QObject* parent)
    : QObject(parent)
    , m_pool(pool)
    , m_loader(std::move(loader))
    , m_faults(faults) {}

std::expected<void, std::string> RpcHandler::loadCatalog() {
    auto catalog = m_loader();
    m_sinceReload.start();
    if (!catalog) {
        return std::unexpected(catalog.error());
    }
    m_catalog = std::move(*catalog);
    m_statements.clear();
    return {};
}

const std::pair<RpcStatement, ReturnKind>*
RpcHandler::cachedStatement(const std::string& cacheKey) const {
    const auto it = m_statements.find(cacheKey);
    return it == m_statements.end() ? nullptr : &it->second;
}

RpcMatch RpcHandler::findFunction(const std::string& name, const std::set<std::string>& keys) {
    RpcMatch match = m_catalog.match(name, keys);
    // A function created after start-up is found after a reload, as PostgREST
    // finds it after a schema reload.
    if (match.outcome == RpcMatch::Outcome::NotFound &&
        (!m_sinceReload.isValid() || m_sinceReload.elapsed() >= kMinimumReloadIntervalMs)) {
        if (loadCatalog()) {
            match = m_catalog.match(name, keys);
        }
    }
    return match;
}

void RpcHandler::handle(const HttpRequest& request, const std::string& procedure,
                        HttpResponder responder) {
    ++m_arrivals[procedure];
    if (request.method != "POST") {
        responder.respond(HttpResponse::json(
            405,
            errorBody("PGRST117", "Unsupported HTTP method: " + request.method.toStdString())));
        return;
    }
    if (const auto profile = request.header("content-profile"); profile && *profile != "public") {
        responder.respond(HttpResponse::json(
            406, errorBody("PGRST106", "The schema must be one of the following: public")));
        return;
    }
    std::set<std::string> keys;
    QByteArray body = request.body.trimmed().isEmpty() ? QByteArray("{}") : request.body;
    const auto parsed = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        responder.respond(HttpResponse::json(400, errorBody("PGRST102", "Empty or invalid json")));
        return;
    }
    for (const auto& item : parsed.items()) {
        keys.insert(item.key());
    }

    const std::string cacheKey = procedure + '(' + joined(keys) + ')';
    const auto* cached = cachedStatement(cacheKey);
    if (!cached) {
        const RpcMatch match = findFunction(procedure, keys);
        if (match.outcome == RpcMatch::Outcome::Ambiguous) {
            responder.respond(HttpResponse::json(
                300, errorBody("PGRST203",
                               "Could not choose the best candidate function between several "
                               "functions named public." +
                                   procedure)));
            return;
        }
        if (match.outcome == RpcMatch::Outcome::NotFound) {
            responder.respond(HttpResponse::json(
                404,
                errorBody("PGRST202",
                          "Could not find the function public." + procedure + "(" + joined(keys) +
                              ") in the schema cache",
                          "Searched for the function public." + procedure + " with parameters " +
                              joined(keys) + ", but no matches were found in the schema cache.")));
            return;
        }
        cached = &m_statements
                      .emplace(cacheKey, std::pair{m_catalog.statement(*match.function, keys),
                                                   match.function->returns})
                      .first->second;
    }

    const FaultDecision fault = m_faults ? m_faults->decide(procedure) : FaultDecision{};
    if (fault.dropConnection) {
        responder.drop();
        return;
    }
    if (fault.unavailable) {
        responder.respond(HttpResponse::json(
            503, errorBody("PGRST000", "Service unavailable", std::string("fault injected"))));
        return;
    }
    RpcStatement statement = cached->first;
    const ReturnKind returns = cached->second;
    if (fault.delayMs > 0) {
        QTimer::singleShot(
            fault.delayMs, this, [this, procedure, statement, returns, body, fault, responder] {
                if (responder.connected()) {
                    call(procedure, statement, returns, body, fault.dropAfterCommit, responder);
                }
            });
        return;
    }
    call(procedure, std::move(statement), returns, std::move(body), fault.dropAfterCommit,
         responder);
}

void RpcHandler::call(const std::string& procedure, RpcStatement statement, ReturnKind returns,
                      QByteArray body, bool dropAnswer, HttpResponder responder) {
    ++m_calls[procedure];
    PgQuery query{std::move(statement.name), std::move(statement.sql), body.toStdString()};
    m_pool.execute(std::move(query), [returns, dropAnswer, responder](PgOutcome outcome) {
        if (dropAnswer) {
            // The statement ran in its own transaction, which has committed.
            responder.drop();
            return;
        }
        if (!outcome.ok) {
            responder.respond(HttpResponse::json(httpStatusForSqlState(outcome.sqlState),
                                                 errorBody(outcome.sqlState, outcome.message,
                                                           optionalText(outcome.detail),
                                                           optionalText(outcome.hint))));
            return;
        }
        if (returns == ReturnKind::Void) {
            responder.respond(HttpResponse::empty(204));
            return;
        }
        responder.respond(HttpResponse::json(
            200, outcome.null ? QByteArray("null") : QByteArray::fromStdString(outcome.value)));
    });
}

} // namespace revodivi::gateway

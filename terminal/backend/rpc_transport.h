#pragma once

#include "terminal/backend/backend_result.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;

namespace revodivi::backend {

/// The wire form of a remote procedure call: one POST to
/// <base>rest/v1/rpc/<name> with the anonymous key in the headers and the
/// named parameters as one JSON object, and the answer turned into a result
/// or the one error shape.
class RpcTransport {
public:
    /// `baseUrl` with or without a trailing "/".
    RpcTransport(QNetworkAccessManager& network, const QString& baseUrl, QString anonKey);

    /// Abandoned after `timeLimit` with a failure whose code is empty, as is
    /// every call that gets no answer. The request leaves exactly once: a
    /// connection lost after it was sent fails the call rather than sending
    /// it again, since the backend may have run the procedure already.
    [[nodiscard]] QCoro::Task<BackendResult<RpcAnswer>>
    call(QString procedure, Json parameters, std::chrono::milliseconds timeLimit) const;

    [[nodiscard]] QUrl procedureUrl(const QString& procedure) const;

private:
    QNetworkAccessManager& m_network;
    QString m_base;
    QString m_anonKey;
};

/// The result of an answered request, by its HTTP status and body. A body
/// nested more than 64 levels deep is read as one that is not JSON.
[[nodiscard]] BackendResult<RpcAnswer> interpretAnswer(int httpStatus, const QByteArray& body);

/// The process's one network access manager, so connections are reused.
QNetworkAccessManager& sharedNetworkAccess();

} // namespace revodivi::backend

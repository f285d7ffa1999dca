#include "terminal/backend/rpc_transport.h"

#include "revodivi/build_settings.h"
#include "terminal/backend/single_send_body.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace revodivi::backend {

namespace {

/// Far deeper than any procedure's answer.
constexpr int kMaxAnswerDepth = 64;

bool isSuccess(int status) {
    return status >= 200 && status < 300;
}

/// The body's JSON, discarded when it is not JSON or nests deeper than any
/// answer: the JSON library copies, compares and writes values recursively,
/// so a body nested far deeper would exhaust the stack wherever the terminal
/// next copies the answer.
Json parseBody(const QByteArray& body) {
    bool tooDeep = false;
    const auto limitDepth = [&tooDeep](int depth, Json::parse_event_t, Json&) {
        tooDeep = tooDeep || depth > kMaxAnswerDepth;
        return !tooDeep;
    };
    Json parsed = Json::parse(body.constData(), body.constData() + body.size(), limitDepth, false);
    return tooDeep ? Json(Json::value_t::discarded) : parsed;
}

BackendError errorFromBody(const QByteArray& body) {
    const Json parsed = parseBody(body);
    if (parsed.is_object()) {
        BackendError error = parsed.get<BackendError>();
        return error;
    }
    return BackendError{.code = {}, .message = body.toStdString(), .details = {}, .hint = {}};
}

} // namespace

RpcTransport::RpcTransport(QNetworkAccessManager& network, const QString& baseUrl, QString anonKey)
    : m_network(network)
    , m_base(baseUrl.endsWith(QLatin1Char('/')) ? baseUrl : baseUrl + QLatin1Char('/'))
    , m_anonKey(std::move(anonKey)) {}

QUrl RpcTransport::procedureUrl(const QString& procedure) const {
    return QUrl(m_base + QStringLiteral("rest/v1/rpc/") + procedure);
}

BackendResult<RpcAnswer> interpretAnswer(int httpStatus, const QByteArray& body) {
    if (httpStatus == 404) {
        // PostgREST answers an empty set this way from some procedures.
        Json parsed = parseBody(body);
        if (body.trimmed().isEmpty())
            return RpcAnswer{Json(nullptr)};
        if (parsed.is_array())
            return RpcAnswer{std::move(parsed)};
    }
    if (!isSuccess(httpStatus))
        return std::unexpected(errorFromBody(body));
    if (body.trimmed().isEmpty())
        return RpcAnswer{Json(nullptr)};
    Json parsed = parseBody(body);
    if (parsed.is_discarded())
        return std::unexpected(
            transportFailure("The backend answered with a body that is not JSON"));
    return RpcAnswer{std::move(parsed)};
}

QCoro::Task<BackendResult<RpcAnswer>>
RpcTransport::call(QString procedure, Json parameters, std::chrono::milliseconds timeLimit) const {
    QNetworkRequest request(procedureUrl(procedure));
    const QByteArray key = m_anonKey.toUtf8();
    request.setRawHeader("apikey", key);
    request.setRawHeader("Authorization", "Bearer " + key);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Content-Profile", "public");
    request.setRawHeader("X-Client-Info", QByteArray("revodivi-terminal/") + build::kVersion);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // A procedure leaves this terminal once per call: a repeat is the
    // caller's, under its idempotency key. The body cannot be rewound (see
    // SingleSendBody), so it is streamed unbuffered with its length given,
    // and over HTTP/1, whose channel is the one that rewinds bodies to resend.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);

    // Text that is not valid UTF-8 is replaced rather than failing the call.
    const std::string body = parameters.dump(-1, ' ', false, Json::error_handler_t::replace);
    request.setHeader(QNetworkRequest::ContentLengthHeader, qint64(body.size()));
    // Read by the network stack until the reply has finished; the frame
    // outlives that.
    SingleSendBody upload(QByteArray::fromStdString(body));
    QNetworkReply* const reply = m_network.post(request, &upload);
    // The limit covers the whole exchange, not just a silence between bytes.
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    // The reply is the connection's context: the slot never outlives it.
    QObject::connect(&limit, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    limit.start(timeLimit);
    co_await qCoro(reply).waitForFinished();
    limit.stop();
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(
        reply, [](QNetworkReply* finished) { finished->deleteLater(); });

    if (timedOut)
        co_return std::unexpected(transportFailure("The backend did not answer within " +
                                                   std::to_string(timeLimit.count()) + " ms"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return std::unexpected(transportFailure(reply->errorString().toStdString()));
    co_return interpretAnswer(status.toInt(), reply->readAll());
}

QNetworkAccessManager& sharedNetworkAccess() {
    static QNetworkAccessManager* network = new QNetworkAccessManager;
    return *network;
}

} // namespace revodivi::backend

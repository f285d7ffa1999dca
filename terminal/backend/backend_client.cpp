#include "terminal/backend/backend_client.h"

#include "core/qt_scheduler.h"
#include "terminal/backend/bootstrap_mapping.h"
#include "terminal/backend/release_channel.h"
#include "terminal/backend/rpc_transport.h"
#include "terminal/backend/transport_policy.h"

#include <QUrlQuery>

namespace revodivi::backend {

namespace {

constexpr auto kPairingDidNotReturnCredentials = "Pairing did not return device credentials";

std::unexpected<BackendError> notConfigured() {
    return std::unexpected(checkFailure(kNotConfigured));
}

const char* offerProcedureName(OfferProcedure procedure) {
    switch (procedure) {
    case OfferProcedure::Inspect:
        return "inspect_revodivi_offer";
    case OfferProcedure::Preview:
        return "preview_revodivi_offer";
    case OfferProcedure::Confirm:
        return "confirm_revodivi_offer";
    case OfferProcedure::GetResult:
        return "get_revodivi_offer_result";
    case OfferProcedure::Cancel:
        return "cancel_revodivi_offer";
    }
    return "";
}

Json optionalText(const std::optional<QString>& value) {
    return value ? Json(value->toStdString()) : Json(nullptr);
}

/// The answer's list; a null answer is an empty one. An element that cannot
/// be read fails the whole answer, as an unknown outcome.
template <typename T> BackendResult<std::vector<T>> listOf(const Json& answer) {
    std::vector<T> items;
    if (!answer.is_array())
        return items;
    try {
        for (const Json& item : answer)
            items.push_back(item.get<T>());
    } catch (const std::exception&) {
        return std::unexpected(checkFailure("The backend answered a list that could not be read"));
    }
    return items;
}

QUrl realtimeUrl(const BackendConfig& config) {
    QString base = config.baseUrl.endsWith(QLatin1Char('/')) ? config.baseUrl
                                                             : config.baseUrl + QLatin1Char('/');
    QUrl url(base + QStringLiteral("realtime/v1/websocket"));
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                         : QStringLiteral("ws"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("apikey"), config.anonKey);
    query.addQueryItem(QStringLiteral("vsn"), QStringLiteral("2.0.0"));
    url.setQuery(query);
    return url;
}

} // namespace

BackendClient::BackendClient(BackendConfig config, Scheduler* scheduler, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_scheduler(scheduler) {
    if (m_config.baseUrl.isEmpty() || m_config.anonKey.isEmpty() ||
        !isTransportAllowed(QUrl(m_config.baseUrl)))
        return;
    m_transport =
        std::make_unique<RpcTransport>(sharedNetworkAccess(), m_config.baseUrl, m_config.anonKey);
    if (m_scheduler == nullptr) {
        m_ownScheduler = std::make_unique<core::QtScheduler>();
        m_scheduler = m_ownScheduler.get();
    }
}

BackendClient::~BackendClient() = default;

QString BackendClient::pairingPlatform() {
#ifdef Q_OS_WIN
    return QStringLiteral("windows");
#else
    return QStringLiteral("macos");
#endif
}

QCoro::Task<BackendResult<RpcAnswer>> BackendClient::callProcedure(QString procedure,
                                                                   Json parameters) const {
    if (!m_transport)
        co_return notConfigured();
    co_return co_await m_transport->call(std::move(procedure), std::move(parameters),
                                         m_config.callLimit);
}

QCoro::Task<BackendResult<RpcAnswer>>
BackendClient::callDeviceProcedure(QString procedure, const DeviceCredentials& credentials,
                                   Json parameters) const {
    Json arguments = {{"p_device_id", credentials.deviceId},
                      {"p_device_token", credentials.deviceToken}};
    for (auto& [key, value] : parameters.items())
        arguments[key] = std::move(value);
    return callProcedure(std::move(procedure), std::move(arguments));
}

QCoro::Task<BackendResult<DeviceCredentials>> BackendClient::pairDevice(QString pairCode) const {
    // Arguments are built before co_await: g++ 12 miscompiles braced
    // initializer lists inside an awaited expression.
    Json arguments = {{"p_pair_code", pairCode.toStdString()},
                      {"p_platform", pairingPlatform().toStdString()}};
    auto answer =
        co_await callProcedure(QStringLiteral("pair_universal_pos_device"), std::move(arguments));
    if (!answer)
        co_return std::unexpected(answer.error());
    const Json& body =
        answer->json.is_array() && !answer->json.empty() ? answer->json.front() : answer->json;
    const std::string deviceId = domain::readText(body, "device_id");
    const std::string deviceToken = domain::readText(body, "device_token");
    if (deviceId.empty() || deviceToken.empty())
        co_return std::unexpected(checkFailure(kPairingDidNotReturnCredentials));
    co_return DeviceCredentials{.deviceId = deviceId,
                                .deviceToken = deviceToken,
                                .merchantId =
                                    loose::asText(domain::findMember(body, "merchant_id")),
                                .deviceLabel = domain::readText(body, "device_label"),
                                .merchantName = std::nullopt};
}

QCoro::Task<BackendResult<domain::BootstrapData>>
BackendClient::fetchBootstrap(DeviceCredentials credentials) const {
    Json arguments = {{"p_after_id", nullptr}, {"p_limit", 100}};
    auto answer = co_await callDeviceProcedure(QStringLiteral("get_universal_pos_bootstrap"),
                                               credentials, std::move(arguments));
    if (!answer)
        co_return std::unexpected(answer.error());
    co_return mapBootstrap(answer->json, credentials.merchantId);
}

QCoro::Task<BackendResult<std::vector<domain::Customer>>>
BackendClient::searchCustomers(DeviceCredentials credentials, QString query,
                               std::optional<QString> afterId) const {
    Json arguments = {{"p_query", query.toStdString()}, {"p_after_id", optionalText(afterId)}};
    auto answer = co_await callDeviceProcedure(QStringLiteral("search_universal_pos_customers"),
                                               credentials, std::move(arguments));
    if (!answer)
        co_return std::unexpected(answer.error());
    co_return listOf<domain::Customer>(answer->json);
}

QCoro::Task<BackendResult<std::optional<domain::Product>>>
BackendClient::findProduct(DeviceCredentials credentials, QString barcode) const {
    Json arguments = {{"p_barcode", barcode.toStdString()}};
    auto answer = co_await callDeviceProcedure(QStringLiteral("find_universal_pos_product"),
                                               credentials, std::move(arguments));
    if (!answer)
        co_return std::unexpected(answer.error());
    if (!answer->json.is_object())
        co_return std::optional<domain::Product>();
    co_return std::optional<domain::Product>(answer->json.get<domain::Product>());
}

QCoro::Task<BackendResult<SaleResult>> BackendClient::submitSale(DeviceCredentials credentials,
                                                                 Json sale) const {
    Json arguments = {{"p_sale", std::move(sale)}};
    auto answer = co_await callDeviceProcedure(QStringLiteral("submit_universal_pos_checkout"),
                                               credentials, std::move(arguments));
    if (!answer)
        co_return std::unexpected(answer.error());
    if (std::optional<SaleResult> result = readSaleResult(answer->json))
        co_return *result;
    co_return std::unexpected(checkFailure(kMalformedSaleResult));
}

QCoro::Task<BackendResult<std::optional<SaleResult>>>
BackendClient::getSaleResult(DeviceCredentials credentials, QString idempotencyKey) const {
    Json arguments = {{"p_key", idempotencyKey.toStdString()}};
    auto answer = co_await callDeviceProcedure(QStringLiteral("get_universal_pos_sale_result"),
                                               credentials, std::move(arguments));
    if (!answer)
        co_return std::unexpected(answer.error());
    switch (readRecordedAnswer(answer->json)) {
    case RecordedAnswer::Recorded:
        if (std::optional<SaleResult> result = readSaleResult(answer->json))
            co_return result;
        break;
    case RecordedAnswer::NotRecorded:
        co_return std::optional<SaleResult>();
    case RecordedAnswer::Unreadable:
        break;
    }
    co_return std::unexpected(checkFailure(kUnreadableRecordedResult));
}

QCoro::Task<BackendResult<std::vector<SaleHistoryRow>>>
BackendClient::listSales(DeviceCredentials credentials, std::optional<QString> before,
                         std::optional<QString> beforeId) const {
    Json arguments = {{"p_before", optionalText(before)}, {"p_before_id", optionalText(beforeId)}};
    auto answer = co_await callDeviceProcedure(QStringLiteral("list_universal_pos_sales"),
                                               credentials, std::move(arguments));
    if (!answer)
        co_return std::unexpected(answer.error());
    co_return listOf<SaleHistoryRow>(answer->json);
}

QCoro::Task<BackendResult<RpcAnswer>>
BackendClient::reverseRecordedSale(DeviceCredentials credentials, QString saleId,
                                   QString reason) const {
    return callDeviceProcedure(
        QStringLiteral("reverse_universal_pos_sale"), credentials,
        {{"p_sale_id", saleId.toStdString()}, {"p_reason", reason.toStdString()}});
}

QCoro::Task<BackendResult<RpcAnswer>>
BackendClient::cancelSaleRequest(DeviceCredentials credentials, QString idempotencyKey) const {
    return callDeviceProcedure(QStringLiteral("cancel_universal_pos_request"), credentials,
                               {{"p_key", idempotencyKey.toStdString()}});
}

QCoro::Task<BackendResult<RpcAnswer>>
BackendClient::callOfferProcedure(DeviceCredentials credentials, OfferProcedure procedure,
                                  Json parameters) const {
    auto answer = co_await callDeviceProcedure(QString::fromLatin1(offerProcedureName(procedure)),
                                               credentials, std::move(parameters));
    if (!answer)
        co_return answer;
    if (const Json* error = domain::findMember(answer->json, "error"); error && error->is_string())
        co_return std::unexpected(checkFailure(error->get<std::string>()));
    co_return answer;
}

std::function<void()> BackendClient::subscribeReleases(std::function<void()> handler) {
    if (!m_transport)
        return [] {};
    if (!m_releases)
        m_releases =
            std::make_unique<ReleaseChannel>(realtimeUrl(m_config), m_config.anonKey, *m_scheduler);
    return m_releases->subscribe(std::move(handler));
}

} // namespace revodivi::backend

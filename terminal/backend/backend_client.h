#pragma once

#include "terminal/backend/backend_result.h"
#include "terminal/backend/device_credentials.h"
#include "terminal/backend/sale_records.h"
#include "terminal/domain/bootstrap_data.h"
#include "terminal/domain/customer.h"
#include "terminal/domain/product.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace revodivi::core {
class Scheduler;
}

namespace revodivi::backend {

class RpcTransport;
class ReleaseChannel;
using core::Scheduler;

/// How long a procedure call waits for its answer before it fails as
/// unanswered. Pairing and the bootstrap have no limit of their own, and a
/// backend that accepts and never answers must not hold the register in
/// "pairing" or "checking" for good, so they take the same one.
inline constexpr std::chrono::milliseconds kCallLimit{15000};

struct BackendConfig {
    /// The backend project's URL, with or without a trailing "/".
    QString baseUrl;
    /// The anonymous public key; the only credential at the HTTP level.
    QString anonKey;
    /// The limit of every procedure call; tests shorten it.
    std::chrono::milliseconds callLimit = kCallLimit;
};

enum class OfferProcedure { Inspect, Preview, Confirm, GetResult, Cancel };

/// Every remote procedure the terminal calls, and the release channel. The
/// client keeps no cache and no session. It is not configured while the URL
/// or the key is empty, or while the URL is not allowed (plain http outside
/// loopback development builds); then every procedure fails with "Revodivi
/// backend is not configured" before anything is sent.
class BackendClient : public QObject {
    Q_OBJECT

public:
    /// `scheduler` drives the release channel's timers; null uses Qt timers.
    explicit BackendClient(BackendConfig config, Scheduler* scheduler = nullptr,
                           QObject* parent = nullptr);
    ~BackendClient() override;

    [[nodiscard]] bool isConfigured() const { return m_transport != nullptr; }

    /// One procedure call, sent once and abandoned after the configured limit;
    /// absent parameters are simply not in `parameters`.
    [[nodiscard]] QCoro::Task<BackendResult<RpcAnswer>> callProcedure(QString procedure,
                                                                      Json parameters) const;

    [[nodiscard]] QCoro::Task<BackendResult<DeviceCredentials>> pairDevice(QString pairCode) const;
    [[nodiscard]] QCoro::Task<BackendResult<domain::BootstrapData>>
    fetchBootstrap(DeviceCredentials credentials) const;
    [[nodiscard]] QCoro::Task<BackendResult<std::vector<domain::Customer>>>
    searchCustomers(DeviceCredentials credentials, QString query,
                    std::optional<QString> afterId) const;
    [[nodiscard]] QCoro::Task<BackendResult<std::optional<domain::Product>>>
    findProduct(DeviceCredentials credentials, QString barcode) const;
    /// `sale` is the queued sale record exactly as stored, member order kept.
    [[nodiscard]] QCoro::Task<BackendResult<SaleResult>> submitSale(DeviceCredentials credentials,
                                                                    Json sale) const;
    /// The recorded result, none when nothing is recorded under the key, or a
    /// failure with an empty code for an answer that says neither.
    [[nodiscard]] QCoro::Task<BackendResult<std::optional<SaleResult>>>
    getSaleResult(DeviceCredentials credentials, QString idempotencyKey) const;
    /// Both null for the first page, else the last listed row's created_at and id.
    [[nodiscard]] QCoro::Task<BackendResult<std::vector<SaleHistoryRow>>>
    listSales(DeviceCredentials credentials, std::optional<QString> before,
              std::optional<QString> beforeId) const;
    [[nodiscard]] QCoro::Task<BackendResult<RpcAnswer>>
    reverseRecordedSale(DeviceCredentials credentials, QString saleId, QString reason) const;
    [[nodiscard]] QCoro::Task<BackendResult<RpcAnswer>>
    cancelSaleRequest(DeviceCredentials credentials, QString idempotencyKey) const;
    /// `parameters` are those after the device id and token, in order. An
    /// answer object with a text `error` fails with that message, empty code.
    [[nodiscard]] QCoro::Task<BackendResult<RpcAnswer>>
    callOfferProcedure(DeviceCredentials credentials, OfferProcedure procedure,
                       Json parameters) const;

    /// Calls `handler` after every join of the release channel and for every
    /// release broadcast. Does nothing while not configured.
    [[nodiscard]] std::function<void()> subscribeReleases(std::function<void()> handler);

    /// The platform word sent when pairing.
    [[nodiscard]] static QString pairingPlatform();

private:
    [[nodiscard]] QCoro::Task<BackendResult<RpcAnswer>>
    callDeviceProcedure(QString procedure, const DeviceCredentials& credentials,
                        Json parameters) const;

    BackendConfig m_config;
    std::unique_ptr<RpcTransport> m_transport;
    std::unique_ptr<Scheduler> m_ownScheduler;
    Scheduler* m_scheduler = nullptr;
    std::unique_ptr<ReleaseChannel> m_releases;
};

} // namespace revodivi::backend

#pragma once

#include "terminal/backend/backend_client.h"

namespace revodivi::ui {

/// The remote procedures the register itself calls (the sale queue and the
/// offer attempts reach the backend through their own seams). Failures are
/// BackendError values; the register maps them to its own texts.
class RegisterBackend {
public:
    virtual ~RegisterBackend() = default;

    [[nodiscard]] virtual QCoro::Task<backend::BackendResult<backend::DeviceCredentials>>
    pairDevice(QString pairCode) = 0;
    [[nodiscard]] virtual QCoro::Task<backend::BackendResult<domain::BootstrapData>>
    fetchBootstrap(backend::DeviceCredentials credentials) = 0;
    [[nodiscard]] virtual QCoro::Task<backend::BackendResult<std::vector<domain::Customer>>>
    searchCustomers(backend::DeviceCredentials credentials, QString query,
                    std::optional<QString> afterId) = 0;
    [[nodiscard]] virtual QCoro::Task<backend::BackendResult<std::optional<domain::Product>>>
    findProduct(backend::DeviceCredentials credentials, QString barcode) = 0;
    /// Both none for the first page, else the last shown row's created_at and id.
    [[nodiscard]] virtual QCoro::Task<backend::BackendResult<std::vector<backend::SaleHistoryRow>>>
    listSales(backend::DeviceCredentials credentials, std::optional<QString> before,
              std::optional<QString> beforeId) = 0;
    [[nodiscard]] virtual QCoro::Task<backend::BackendResult<backend::RpcAnswer>>
    reverseSale(backend::DeviceCredentials credentials, QString saleId, QString reason) = 0;
    [[nodiscard]] virtual QCoro::Task<backend::BackendResult<backend::RpcAnswer>>
    cancelSaleRequest(backend::DeviceCredentials credentials, QString idempotencyKey) = 0;
};

/// The register's procedures over the real backend client.
class ClientRegisterBackend final : public RegisterBackend {
public:
    explicit ClientRegisterBackend(const backend::BackendClient& client)
        : m_client(client) {}

    QCoro::Task<backend::BackendResult<backend::DeviceCredentials>>
    pairDevice(QString pairCode) override {
        return m_client.pairDevice(std::move(pairCode));
    }
    QCoro::Task<backend::BackendResult<domain::BootstrapData>>
    fetchBootstrap(backend::DeviceCredentials credentials) override {
        return m_client.fetchBootstrap(std::move(credentials));
    }
    QCoro::Task<backend::BackendResult<std::vector<domain::Customer>>>
    searchCustomers(backend::DeviceCredentials credentials, QString query,
                    std::optional<QString> afterId) override {
        return m_client.searchCustomers(std::move(credentials), std::move(query),
                                        std::move(afterId));
    }
    QCoro::Task<backend::BackendResult<std::optional<domain::Product>>>
    findProduct(backend::DeviceCredentials credentials, QString barcode) override {
        return m_client.findProduct(std::move(credentials), std::move(barcode));
    }
    QCoro::Task<backend::BackendResult<std::vector<backend::SaleHistoryRow>>>
    listSales(backend::DeviceCredentials credentials, std::optional<QString> before,
              std::optional<QString> beforeId) override {
        return m_client.listSales(std::move(credentials), std::move(before), std::move(beforeId));
    }
    QCoro::Task<backend::BackendResult<backend::RpcAnswer>>
    reverseSale(backend::DeviceCredentials credentials, QString saleId, QString reason) override {
        return m_client.reverseRecordedSale(std::move(credentials), std::move(saleId),
                                            std::move(reason));
    }
    QCoro::Task<backend::BackendResult<backend::RpcAnswer>>
    cancelSaleRequest(backend::DeviceCredentials credentials, QString idempotencyKey) override {
        return m_client.cancelSaleRequest(std::move(credentials), std::move(idempotencyKey));
    }

private:
    const backend::BackendClient& m_client;
};

} // namespace revodivi::ui

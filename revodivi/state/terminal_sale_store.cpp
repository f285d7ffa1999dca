#include "revodivi/state/terminal_sale_store.h"

#include "revodivi/domain/json_number.h"

namespace revodivi::state {

namespace {

bool hasText(const Json& entry, const char* member) {
    const auto found = entry.find(member);
    return found != entry.end() && found->is_string();
}

bool isReadableEntry(const Json& entry) {
    if (!entry.is_object() || !hasText(entry, "id") || !hasText(entry, "idempotencyKey") ||
        !hasText(entry, "customerCodeOrPhone"))
        return false;
    const auto lines = entry.find("lineItems");
    const auto total = entry.find("totalMinor");
    return lines != entry.end() && lines->is_array() && total != entry.end() &&
           total->is_number() && domain::isSafeInteger(total->get<double>());
}

} // namespace

std::optional<QueueDocument> readQueueDocument(const std::string& text) {
    Json parsed = Json::parse(text, nullptr, false);
    if (!parsed.is_array() || !std::ranges::all_of(parsed, isReadableEntry))
        return std::nullopt;
    return QueueDocument(std::make_move_iterator(parsed.begin()),
                         std::make_move_iterator(parsed.end()));
}

QCoro::Task<StoreResult<QueueDocument>> TerminalSaleStore::load() {
    if (m_bridge == nullptr)
        co_return QueueDocument{};
    const HostAnswer answer = co_await m_bridge->invoke("load_encrypted_queue", Json::object());
    if (!answer)
        co_return std::unexpected(answer.error());
    if (!answer->is_string())
        co_return std::unexpected(std::string(kSavedSalesUnreadable));
    auto document = readQueueDocument(answer->get<std::string>());
    if (!document)
        co_return std::unexpected(std::string(kSavedSalesUnreadable));
    co_return std::move(*document);
}

QCoro::Task<StoreResult<void>> TerminalSaleStore::save(QueueDocument document) {
    if (m_bridge == nullptr)
        co_return std::unexpected(std::string(kNativeStorageRequired));
    Json arguments = {
        {"queueJson",
         Json(std::move(document)).dump(-1, ' ', false, Json::error_handler_t::replace)}};
    const HostAnswer answer =
        co_await m_bridge->invoke("save_encrypted_queue", std::move(arguments));
    if (!answer)
        co_return std::unexpected(answer.error());
    co_return StoreResult<void>();
}

QCoro::Task<backend::BackendResult<std::optional<SaleResult>>>
ClientSaleBackend::check(DeviceCredentials credentials, std::string idempotencyKey) {
    return m_client.getSaleResult(std::move(credentials), QString::fromStdString(idempotencyKey));
}

QCoro::Task<backend::BackendResult<SaleResult>>
ClientSaleBackend::send(DeviceCredentials credentials, Json sale) {
    return m_client.submitSale(std::move(credentials), std::move(sale));
}

} // namespace revodivi::state

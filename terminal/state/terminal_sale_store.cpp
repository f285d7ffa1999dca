#include "terminal/state/terminal_sale_store.h"

#include "terminal/domain/json_number.h"
#include "terminal/state/stored_json.h"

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

std::optional<QueueDocument> readQueueDocument(std::string_view text) {
    StoredJson parsed = parseStoredText(text, kSavedSalesUnreadable, ParserMessage::Hidden);
    if (parsed.failure || !parsed.value.is_array() ||
        !std::ranges::all_of(parsed.value, isReadableEntry))
        return std::nullopt;
    return QueueDocument(std::make_move_iterator(parsed.value.begin()),
                         std::make_move_iterator(parsed.value.end()));
}

QCoro::Task<StoreResult<QueueDocument>> TerminalSaleStore::load() {
    if (m_bridge == nullptr)
        co_return QueueDocument{};
    const HostAnswer answer = co_await m_bridge->invoke("load_encrypted_queue", Json::object());
    if (!answer)
        co_return std::unexpected(answer.error());
    if (!answer->is_string())
        co_return std::unexpected(std::string(kSavedSalesUnreadable));
    auto document = readQueueDocument(answer->get_ref<const std::string&>());
    if (!document)
        co_return std::unexpected(std::string(kSavedSalesUnreadable));
    co_return std::move(*document);
}

QCoro::Task<StoreResult<void>> TerminalSaleStore::save(QueueDocument document) {
    if (m_bridge == nullptr)
        co_return std::unexpected(std::string(kNativeStorageRequired));
    Json arguments = Json::object();
    arguments["queueJson"] = compactJsonText(Json(std::move(document)));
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

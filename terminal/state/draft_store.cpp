#include "terminal/state/draft_store.h"

#include "terminal/state/stored_json.h"

namespace revodivi::state {

namespace {

QCoro::Task<StoreResult<void>> refuse(std::string failure) {
    co_return std::unexpected(std::move(failure));
}

} // namespace

QCoro::Task<StoreResult<std::optional<RegisterDraft>>>
DraftStore::loadDraft(std::optional<DeviceCredentials> credentials) {
    if (m_bridge == nullptr)
        co_return std::optional<RegisterDraft>();
    const HostAnswer answer = co_await m_bridge->invoke("load_register_draft", Json::object());
    if (!answer)
        co_return std::unexpected(answer.error());
    co_return readStoredDraft(*answer, credentials);
}

QCoro::Task<StoreResult<void>> DraftStore::writeDraft(const RegisterDraft& fields) {
    // Not a coroutine: the text is made now, before the write waits its turn,
    // so a later change of the caller's record cannot reach this write.
    std::string text = compactJsonText(draftDocument(fields));
    // Read back as the next start will read it. A draft stored although the
    // load refuses it would lock the register at every start, since nothing
    // but a later write replaces it; the previous draft stays instead.
    const DeviceCredentials stamps{.deviceId = fields.deviceId,
                                   .deviceToken = {},
                                   .merchantId = fields.merchantId,
                                   .deviceLabel = {},
                                   .merchantName = std::nullopt};
    const auto readBack = readStoredDraft(Json(text), stamps);
    if (!readBack)
        return refuse(readBack.error());
    return writeDocument(std::move(text));
}

QCoro::Task<StoreResult<void>> DraftStore::clearDraft() {
    return writeDocument("[]");
}

QCoro::Task<StoreResult<void>> DraftStore::writeDocument(std::string text) {
    if (m_bridge == nullptr)
        co_return StoreResult<void>();
    std::function<QCoro::Task<StoreResult<void>>()> write =
        [this, text = std::move(text)]() -> QCoro::Task<StoreResult<void>> {
        Json arguments = Json::object();
        arguments["queueJson"] = text;
        const HostAnswer answer =
            co_await m_bridge->invoke("save_register_draft", std::move(arguments));
        if (!answer)
            co_return std::unexpected(answer.error());
        co_return StoreResult<void>();
    };
    co_return co_await m_writes.enqueue(std::move(write));
}

} // namespace revodivi::state

#include "revodivi/state/draft_store.h"

#include "revodivi/state/stored_json.h"

namespace revodivi::state {

QCoro::Task<StoreResult<std::optional<RegisterDraft>>>
DraftStore::loadDraft(std::optional<DeviceCredentials> credentials) {
    if (m_bridge == nullptr)
        co_return std::optional<RegisterDraft>();
    const HostAnswer answer = co_await m_bridge->invoke("load_register_draft", Json::object());
    if (!answer)
        co_return std::unexpected(answer.error());
    const StoredJson parsed = parseStoredJson(*answer);
    if (parsed.failure)
        co_return std::unexpected(*parsed.failure);
    co_return readRegisterDraft(parsed.value, credentials);
}

QCoro::Task<StoreResult<void>> DraftStore::writeDraft(const RegisterDraft& fields) {
    // Not a coroutine: the text is made now, before the write waits its turn,
    // so a later change of the caller's record cannot reach this write.
    return writeDocument(compactJsonText(draftDocument(fields)));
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

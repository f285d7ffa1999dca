#include "terminal/state/credential_access.h"

#include "terminal/state/stored_json.h"

namespace revodivi::state {

namespace {

using LoadResult = StoreResult<std::optional<DeviceCredentials>>;

} // namespace

QCoro::Task<LoadResult> CredentialAccess::loadCredentials() {
    if (m_bridge == nullptr)
        co_return std::optional<DeviceCredentials>();
    std::function<QCoro::Task<LoadResult>()> load = [this]() -> QCoro::Task<LoadResult> {
        const HostAnswer answer =
            co_await m_bridge->invoke("load_device_credentials", Json::object());
        if (!answer)
            co_return std::unexpected(answer.error());
        if (answer->is_null() ||
            (answer->is_string() && answer->get_ref<const std::string&>().empty()))
            co_return std::optional<DeviceCredentials>();
        const StoredJson parsed =
            parseStoredJson(*answer, kUnreadableCredentials, ParserMessage::Hidden);
        if (parsed.failure)
            co_return std::unexpected(*parsed.failure);
        if (parsed.value.is_null())
            co_return std::optional<DeviceCredentials>();
        co_return std::optional<DeviceCredentials>(parsed.value.get<DeviceCredentials>());
    };
    co_return co_await m_access.enqueue(std::move(load));
}

QCoro::Task<StoreResult<void>> CredentialAccess::saveCredentials(const DeviceCredentials& record) {
    // Not a coroutine: the text is made now, so a later change of the
    // caller's record does not reach the stored text.
    return saveText(compactJsonText(Json(record)));
}

QCoro::Task<StoreResult<void>> CredentialAccess::saveText(std::string text) {
    if (m_bridge == nullptr)
        co_return std::unexpected(std::string(kNativeStorageRequired));
    std::function<QCoro::Task<StoreResult<void>>()> save =
        [this, text = std::move(text)]() -> QCoro::Task<StoreResult<void>> {
        Json arguments = Json::object();
        arguments["credentialsJson"] = text;
        const HostAnswer answer =
            co_await m_bridge->invoke("save_device_credentials", std::move(arguments));
        if (!answer)
            co_return std::unexpected(answer.error());
        co_return StoreResult<void>();
    };
    co_return co_await m_access.enqueue(std::move(save));
}

QCoro::Task<StoreResult<void>> CredentialAccess::clearCredentials() {
    if (m_bridge == nullptr)
        co_return StoreResult<void>();
    std::function<QCoro::Task<StoreResult<void>>()> clear =
        [this]() -> QCoro::Task<StoreResult<void>> {
        const HostAnswer answer =
            co_await m_bridge->invoke("clear_device_credentials", Json::object());
        if (!answer)
            co_return std::unexpected(answer.error());
        co_return StoreResult<void>();
    };
    co_return co_await m_access.enqueue(std::move(clear));
}

} // namespace revodivi::state

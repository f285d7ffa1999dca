#pragma once

#include "host/credentials/secret_store.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace revodivi::testing {

/// A keychain in memory that counts its calls and fails on demand, for the
/// failures a real keychain cannot be made to produce at will.
class MemorySecretStore final : public host::SecretStore {
public:
    enum class Operation { Read, Write, Remove };

    std::expected<std::optional<QByteArray>, QString> read(const QString& account) override {
        // Outside the lock: callers may overlap here as on a real keychain.
        std::this_thread::sleep_for(readDelay());
        const std::scoped_lock lock(m_mutex);
        ++m_reads[account];
        if (auto failure = injected(Operation::Read, account))
            return std::unexpected(*failure);
        const auto found = m_items.find(account);
        if (found == m_items.end())
            return std::optional<QByteArray>();
        return std::optional<QByteArray>(found->second);
    }

    std::expected<void, QString> write(const QString& account, const QByteArray& secret) override {
        const std::scoped_lock lock(m_mutex);
        ++m_writes[account];
        if (auto failure = injected(Operation::Write, account))
            return std::unexpected(*failure);
        m_items[account] = QByteArray(secret.constData(), secret.size());
        return {};
    }

    std::expected<void, QString> remove(const QString& account) override {
        const std::scoped_lock lock(m_mutex);
        ++m_removes[account];
        if (auto failure = injected(Operation::Remove, account))
            return std::unexpected(*failure);
        m_items.erase(account);
        return {};
    }

    /// The next calls of `operation` answer `text` (or throw when `text` is
    /// empty), `times` times.
    void failNext(Operation operation, QString text, int times = 1) {
        const std::scoped_lock lock(m_mutex);
        m_failure = {operation, std::move(text), times};
    }

    /// Every read takes at least this long: widens the window of races.
    void setReadDelay(std::chrono::milliseconds delay) {
        const std::scoped_lock lock(m_mutex);
        m_readDelay = delay;
    }
    [[nodiscard]] std::chrono::milliseconds readDelay() const {
        const std::scoped_lock lock(m_mutex);
        return m_readDelay;
    }

    void put(const QString& account, QByteArray secret) {
        const std::scoped_lock lock(m_mutex);
        m_items[account] = std::move(secret);
    }
    void erase(const QString& account) {
        const std::scoped_lock lock(m_mutex);
        m_items.erase(account);
    }
    [[nodiscard]] std::optional<QByteArray> item(const QString& account) const {
        const std::scoped_lock lock(m_mutex);
        const auto found = m_items.find(account);
        return found == m_items.end() ? std::nullopt : std::optional<QByteArray>(found->second);
    }

    [[nodiscard]] int reads(const QString& account) const { return count(m_reads, account); }
    [[nodiscard]] int writes(const QString& account) const { return count(m_writes, account); }
    [[nodiscard]] int removes(const QString& account) const { return count(m_removes, account); }
    [[nodiscard]] int calls(const QString& account) const {
        return reads(account) + writes(account) + removes(account);
    }

private:
    struct Failure {
        Operation operation;
        QString text;
        int remaining = 0;
    };

    std::optional<QString> injected(Operation operation, const QString& account) {
        if (!m_failure || m_failure->operation != operation || m_failure->remaining <= 0)
            return std::nullopt;
        --m_failure->remaining;
        if (m_failure->text.isEmpty())
            throw std::runtime_error("keychain backend crashed");
        return m_failure->text + QStringLiteral(" (") + account + QLatin1Char(')');
    }

    int count(const std::map<QString, int>& counts, const QString& account) const {
        const std::scoped_lock lock(m_mutex);
        const auto found = counts.find(account);
        return found == counts.end() ? 0 : found->second;
    }

    mutable std::mutex m_mutex;
    std::map<QString, QByteArray> m_items;
    std::map<QString, int> m_reads;
    std::map<QString, int> m_writes;
    std::map<QString, int> m_removes;
    std::optional<Failure> m_failure;
    std::chrono::milliseconds m_readDelay{0};
};

} // namespace revodivi::testing

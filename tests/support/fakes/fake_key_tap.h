#pragma once

#include "host/scanner/key_record_queue.h"
#include "host/scanner/key_tap.h"
#include "host/scanner/scanner_settings.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace revodivi::testing {

/// What a test holds of a fake tap after the factory handed it out: it
/// feeds records and sees whether the listener closed it.
struct FakeTapHandle {
    host::KeyRecordQueue queue;
    std::atomic<int> closeCalls{0};

    void feed(host::PhysicalKey key, host::KeyEventKind kind = host::KeyEventKind::Press) {
        (void)queue.push({std::chrono::steady_clock::now(), kind, key, 0});
    }
    /// The tap's own thread ended, as when the system drops the tap.
    void endFromSystem() { queue.close(); }
};

class FakeKeyTap final : public host::KeyTap {
public:
    explicit FakeKeyTap(std::shared_ptr<FakeTapHandle> handle)
        : m_handle(std::move(handle)) {}

    [[nodiscard]] host::KeyTapReceive receive(std::chrono::milliseconds timeout) override {
        return m_handle->queue.receive(timeout);
    }
    void close() override {
        ++m_handle->closeCalls;
        m_handle->queue.close();
    }

private:
    std::shared_ptr<FakeTapHandle> m_handle;
};

/// Opens fake taps, or fails the way it is told to.
class FakeKeyTapFactory final : public host::KeyTapFactory {
public:
    [[nodiscard]] std::expected<std::unique_ptr<host::KeyTap>, host::KeyTapOpenError>
    open() override {
        std::lock_guard lock(m_mutex);
        ++m_opens;
        if (m_throwOnOpen)
            throw std::runtime_error("tap exploded");
        if (m_failure)
            return std::unexpected(*m_failure);
        auto handle = std::make_shared<FakeTapHandle>();
        m_handles.push_back(handle);
        return std::make_unique<FakeKeyTap>(std::move(handle));
    }

    void failWith(host::KeyTapOpenError::Kind kind) {
        std::lock_guard lock(m_mutex);
        m_failure = host::KeyTapOpenError{kind, QStringLiteral("fake failure")};
    }
    void throwOnOpen() {
        std::lock_guard lock(m_mutex);
        m_throwOnOpen = true;
    }
    [[nodiscard]] int opens() const {
        std::lock_guard lock(m_mutex);
        return m_opens;
    }
    [[nodiscard]] std::shared_ptr<FakeTapHandle> lastTap() const {
        std::lock_guard lock(m_mutex);
        return m_handles.empty() ? nullptr : m_handles.back();
    }

private:
    mutable std::mutex m_mutex;
    int m_opens = 0;
    bool m_throwOnOpen = false;
    std::optional<host::KeyTapOpenError> m_failure;
    std::vector<std::shared_ptr<FakeTapHandle>> m_handles;
};

class FakePermissionProbe final : public host::PermissionProbe {
public:
    std::atomic<bool> granted{true};
    [[nodiscard]] bool listenAccessGranted() override { return granted; }
};

/// Counts the times the settings page was shown, or fails to show it.
class FakeScannerSettings final : public host::ScannerSettingsOpener {
public:
    [[nodiscard]] std::expected<void, QString> openScannerPermissionSettings() override {
        ++opened;
        if (failure)
            return std::unexpected(*failure);
        return {};
    }
    int opened = 0;
    std::optional<QString> failure;
};

} // namespace revodivi::testing

#pragma once

#include "terminal/updates/updater_port.h"

#include <QCoroFuture>
#include <QPromise>
#include <QString>

#include <algorithm>
#include <chrono>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace revodivi::testing {

/// The native updater, answered from scripts. Every call is written to one
/// log in order ("check", "download 1", "close 2", "install 1/101",
/// "restart"), so a test can assert what ran and in which order; a test may
/// write its own steps into the same log. A call can be held at a gate and
/// answered after the controller has moved on.
class FakeUpdater final : public updates::UpdaterPort {
public:
    using Gate = std::shared_ptr<QPromise<void>>;
    /// A check's answer: a failure text, none, or the version of a release.
    using CheckAnswer = std::expected<std::optional<QString>, QString>;

    static CheckAnswer noRelease() { return std::optional<QString>(); }
    static CheckAnswer release(QString version) {
        return std::optional<QString>(std::move(version));
    }
    static CheckAnswer failure(QString text) { return std::unexpected(std::move(text)); }

    /// Answers of the coming checks in order; once spent, `laterChecks`.
    std::deque<CheckAnswer> checkAnswers;
    CheckAnswer laterChecks = noRelease();

    /// Records each download reports before it answers (a held download
    /// reports nothing by itself: the test reports through `progress`); then
    /// the answer, a failure text or a fresh download handle.
    std::vector<updates::DownloadProgressEvent> downloadEvents{
        {.kind = updates::DownloadProgressEvent::Kind::Started, .contentLength = 100},
        {.kind = updates::DownloadProgressEvent::Kind::Progress, .chunkLength = 100},
        {.kind = updates::DownloadProgressEvent::Kind::Finished}};
    std::optional<QString> downloadFailure;

    std::optional<QString> installFailure;
    std::optional<QString> restartFailure;
    /// Handles whose close fails.
    std::set<updates::UpdateHandle> closeFailures;

    std::vector<std::string> log;
    std::vector<std::chrono::milliseconds> checkTimeouts;
    std::vector<std::chrono::milliseconds> downloadTimeouts;
    /// The receiver of the latest download, for reporting by hand.
    Progress progress;

    /// Holds the next call of that operation until the gate opens.
    Gate holdCheck() { return hold(m_checkGates); }
    Gate holdDownload() { return hold(m_downloadGates); }
    Gate holdInstall() { return hold(m_installGates); }

    static void open(const Gate& gate) { gate->finish(); }

    [[nodiscard]] int calls(const std::string& entry) const {
        return static_cast<int>(std::count(log.begin(), log.end(), entry));
    }

    QCoro::Task<std::expected<std::optional<updates::FoundRelease>, QString>>
    check(std::chrono::milliseconds timeout) override {
        log.push_back("check");
        checkTimeouts.push_back(timeout);
        CheckAnswer answer = laterChecks;
        if (!checkAnswers.empty()) {
            answer = checkAnswers.front();
            checkAnswers.pop_front();
        }
        co_await passGate(m_checkGates);
        if (!answer)
            co_return std::unexpected(answer.error());
        if (!*answer)
            co_return std::optional<updates::FoundRelease>();
        co_return std::optional<updates::FoundRelease>(
            updates::FoundRelease{.handle = m_nextRelease++, .version = **answer});
    }

    QCoro::Task<std::expected<updates::UpdateHandle, QString>>
    download(updates::UpdateHandle release, Progress receiver,
             std::chrono::milliseconds timeout) override {
        log.push_back("download " + std::to_string(release));
        downloadTimeouts.push_back(timeout);
        progress = std::move(receiver);
        const Gate gate = nextGate(m_downloadGates);
        if (gate) {
            co_await gate->future();
        } else {
            for (const auto& event : downloadEvents)
                progress(event);
        }
        if (downloadFailure)
            co_return std::unexpected(*downloadFailure);
        co_return m_nextDownload++;
    }

    QCoro::Task<std::expected<void, QString>> install(updates::UpdateHandle release,
                                                      updates::UpdateHandle downloaded) override {
        log.push_back("install " + std::to_string(release) + "/" + std::to_string(downloaded));
        co_await passGate(m_installGates);
        if (installFailure)
            co_return std::unexpected(*installFailure);
        co_return std::expected<void, QString>();
    }

    std::expected<void, QString> close(updates::UpdateHandle handle) override {
        log.push_back("close " + std::to_string(handle));
        if (closeFailures.contains(handle))
            return std::unexpected(QStringLiteral("handle not found"));
        return {};
    }

    QCoro::Task<std::expected<void, QString>> restart() override {
        log.push_back("restart");
        if (restartFailure)
            co_return std::unexpected(*restartFailure);
        co_return std::expected<void, QString>();
    }

    /// Release handles count from 1, download handles from 101.
    static constexpr updates::UpdateHandle kFirstDownload = 101;

private:
    static Gate hold(std::deque<Gate>& gates) {
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        gates.push_back(gate);
        return gate;
    }

    static Gate nextGate(std::deque<Gate>& gates) {
        if (gates.empty())
            return nullptr;
        Gate gate = gates.front();
        gates.pop_front();
        return gate;
    }

    QCoro::Task<> passGate(std::deque<Gate>& gates) {
        const Gate gate = nextGate(gates);
        if (gate)
            co_await gate->future();
    }

    std::deque<Gate> m_checkGates;
    std::deque<Gate> m_downloadGates;
    std::deque<Gate> m_installGates;
    updates::UpdateHandle m_nextRelease = 1;
    updates::UpdateHandle m_nextDownload = kFirstDownload;
};

} // namespace revodivi::testing

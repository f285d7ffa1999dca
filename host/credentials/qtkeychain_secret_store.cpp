// SecretStore on QtKeychain: the Secret Service on Linux, the Keychain on
// macOS. Insecure plain-text fallbacks stay off, so a missing keychain is a
// failure and never a file of secrets.

#include "host/credentials/keychain_entry.h"
#include "host/credentials/secret_store.h"

#include <sodium.h>

#include <QMetaObject>
#include <QThread>
#include <qt6keychain/keychain.h>

#include <future>
#include <memory>

namespace revodivi::host {

namespace {

/// QtKeychain runs every job through one process-wide executor that is not
/// thread-safe and belongs to the thread that first used it: a job that
/// finishes on another thread only reaches it through that thread's event
/// loop, and a worker-pool thread has none running. So every job of the
/// process is created, run and finished on this one thread, which lives as
/// long as the process (a replacement thread would orphan the executor).
QObject& keychainThreadContext() {
    static QObject* const context = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("revodivi-keychain"));
        auto* object = new QObject;
        object->moveToThread(thread);
        thread->start();
        return object;
    }();
    return *context;
}

/// Zeroes the bytes of a buffer that other QByteArrays share with it.
void wipeShared(const QByteArray& shared) {
    if (!shared.isEmpty())
        sodium_memzero(const_cast<char*>(shared.constData()),
                       static_cast<std::size_t>(shared.size()));
}

struct JobOutcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QByteArray data;
};

/// Runs the job made by `makeJob` on the keychain thread and blocks the
/// calling thread until it has finished.
template <typename MakeJob> JobOutcome runJob(MakeJob makeJob) {
    // Shared, so the keychain thread may still be inside set_value when the
    // caller wakes up and returns.
    auto promise = std::make_shared<std::promise<JobOutcome>>();
    std::future<JobOutcome> future = promise->get_future();
    QObject* const context = &keychainThreadContext();
    const bool posted = QMetaObject::invokeMethod(
        context,
        [promise, makeJob, context] {
            QKeychain::Job* job = makeJob();
            job->setAutoDelete(false);
            job->setInsecureFallback(false);
            QObject::connect(job, &QKeychain::Job::finished, context, [promise, job] {
                JobOutcome outcome{job->error(), job->errorString(), {}};
                if (auto* reading = qobject_cast<QKeychain::ReadPasswordJob*>(job)) {
                    // A copy of our own, then the job's buffer is wiped: an
                    // implicitly shared copy could not be wiped later.
                    const QByteArray shared = reading->binaryData();
                    outcome.data = QByteArray(shared.constData(), shared.size());
                    wipeShared(shared);
                }
                // The job still runs code after emitting finished, so it is
                // deleted once control is back in the event loop; that also
                // drops its copy of the data, leaving ours the one to wipe.
                job->deleteLater();
                promise->set_value(std::move(outcome));
            });
            job->start();
        },
        Qt::QueuedConnection);
    if (!posted)
        return {QKeychain::OtherError, QStringLiteral("the keychain thread is not running"), {}};
    return future.get();
}

QString failureText(const char* action, const QString& account, const JobOutcome& outcome) {
    QString cause = outcome.errorText;
    if (cause.isEmpty()) {
        switch (outcome.error) {
        case QKeychain::AccessDeniedByUser:
            cause = QStringLiteral("access was refused by the user");
            break;
        case QKeychain::AccessDenied:
            cause = QStringLiteral("access was denied");
            break;
        case QKeychain::NoBackendAvailable:
            cause = QStringLiteral("no keychain service is available");
            break;
        default:
            cause = QStringLiteral("error %1").arg(static_cast<int>(outcome.error));
            break;
        }
    }
    return QStringLiteral("Keychain item %1 could not be %2: %3")
        .arg(account, QLatin1String(action), cause);
}

class QtKeychainSecretStore final : public SecretStore {
public:
    std::expected<std::optional<QByteArray>, QString> read(const QString& account) override {
        JobOutcome outcome = runJob([account] {
            auto* job = new QKeychain::ReadPasswordJob(QLatin1String(kKeychainService));
            job->setKey(account);
            return job;
        });
        if (outcome.error == QKeychain::EntryNotFound)
            return std::optional<QByteArray>();
        if (outcome.error != QKeychain::NoError)
            return std::unexpected(failureText("read", account, outcome));
        return std::optional<QByteArray>(std::move(outcome.data));
    }

    std::expected<void, QString> write(const QString& account, const QByteArray& secret) override {
        // Binary mode keeps the bytes exactly as given on every backend. The
        // job gets a buffer of its own, shared only with `handed`, so the
        // caller's copy stays its own to wipe and the job's is wiped here.
        const QByteArray handed(secret.constData(), secret.size());
        const JobOutcome outcome = runJob([account, handed] {
            auto* job = new QKeychain::WritePasswordJob(QLatin1String(kKeychainService));
            job->setKey(account);
            job->setBinaryData(handed);
            return job;
        });
        wipeShared(handed);
        if (outcome.error != QKeychain::NoError)
            return std::unexpected(failureText("written", account, outcome));
        return {};
    }

    std::expected<void, QString> remove(const QString& account) override {
        const JobOutcome outcome = runJob([account] {
            auto* job = new QKeychain::DeletePasswordJob(QLatin1String(kKeychainService));
            job->setKey(account);
            return job;
        });
        if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
            return std::unexpected(failureText("deleted", account, outcome));
        return {};
    }
};

} // namespace

SecretStore& systemSecretStore() {
    static QtKeychainSecretStore store;
    return store;
}

} // namespace revodivi::host

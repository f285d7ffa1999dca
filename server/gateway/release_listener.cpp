#include "gateway/release_listener.h"

#include "gateway/pg_connection.h"

#include <QTextStream>

namespace revodivi::gateway {

namespace {
constexpr int kReconnectIntervalMs = 5000;
// Names the session in pg_stat_activity, for operators (and tests) looking
// for the gateway's listener.
constexpr const char* kApplicationName = "revodivi-gateway releases";
} // namespace

ReleaseListener::ReleaseListener(std::string conninfo, ReleasePublisher publisher,
                                 std::function<void()> reloadSchema, QObject* parent)
    : QObject(parent)
    , m_conninfo(std::move(conninfo))
    , m_publisher(std::move(publisher))
    , m_reloadSchema(std::move(reloadSchema)) {
    m_reconnectTimer.setInterval(kReconnectIntervalMs);
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (auto started = start(); started) {
            m_reconnectTimer.stop();
        } else {
            QTextStream(stderr) << "revodivi-gateway: release notifications: "
                                << QString::fromStdString(started.error()) << '\n';
        }
    });
}

ReleaseListener::~ReleaseListener() = default;

std::expected<void, std::string> ReleaseListener::start() {
    m_connection.reset();
    auto connection = PgConnection::open(m_conninfo, "", kApplicationName);
    if (!connection) {
        return std::unexpected(connection.error());
    }
    // Listening before reading the table: a release recorded in between is
    // both read and notified, and publishing it twice is harmless.
    for (const char* channel : {"revodivi_release", "pgrst"}) {
        if (auto listening = (*connection)->listen(channel); !listening) {
            return std::unexpected(listening.error());
        }
    }
    m_connection = std::move(*connection);
    connect(m_connection.get(), &PgConnection::notified, this, &ReleaseListener::onNotified);
    connect(m_connection.get(), &PgConnection::lostConnection, this,
            &ReleaseListener::reconnectLater);
    if (auto caughtUp = catchUp(); !caughtUp) {
        m_connection.reset();
        return std::unexpected(caughtUp.error());
    }
    QMetaObject::invokeMethod(m_connection.get(), &PgConnection::deliverPendingNotifications,
                              Qt::QueuedConnection);
    return {};
}

void ReleaseListener::reconnectLater() {
    if (!m_reconnectTimer.isActive()) {
        m_reconnectTimer.start();
    }
}

void ReleaseListener::onNotified(const QString& channel, const QByteArray& payload) {
    if (channel == QLatin1String("pgrst")) {
        if (payload.trimmed() == "reload schema" || payload.trimmed().isEmpty()) {
            m_reloadSchema();
        }
        return;
    }
    if (channel != QLatin1String("revodivi_release")) {
        return;
    }
    // The payload only says that the table changed; the table says how. The
    // connection is not replaced here, inside its own signal: the timer does
    // that.
    if (auto caughtUp = catchUp(); !caughtUp) {
        QTextStream(stderr) << "revodivi-gateway: releases: "
                            << QString::fromStdString(caughtUp.error()) << '\n';
        reconnectLater();
    }
}

std::expected<void, std::string> ReleaseListener::catchUp() {
    const auto after = m_publisher.lastSeenId();
    const auto answer =
        m_connection->queryNow("SELECT revodivi.releases_to_publish(nullif($1, '')::bigint)::text",
                               after ? std::to_string(*after) : std::string());
    if (!answer) {
        return std::unexpected(answer.error());
    }
    auto state = parseReleaseState(answer->value_or(std::string()));
    if (!state) {
        return std::unexpected(state.error());
    }
    const PublicationOutcome outcome = m_publisher.publish(*state);
    if (outcome.ids.empty()) {
        return {};
    }
    const nlohmann::ordered_json record = {
        {"ids", outcome.ids},
        {"error", outcome.error ? nlohmann::ordered_json(*outcome.error) : nullptr}};
    if (auto recorded = m_connection->queryNow(
            "SELECT revodivi.record_release_publication($1::jsonb)", record.dump());
        !recorded) {
        return std::unexpected(recorded.error());
    }
    return {};
}

} // namespace revodivi::gateway

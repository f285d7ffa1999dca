#include "gateway/release_listener.h"

#include "gateway/pg_connection.h"
#include "gateway/realtime_hub.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace revodivi::gateway {

namespace {
constexpr int kReconnectIntervalMs = 5000;
constexpr const char* kManifestPath = "velto-terminal-updates/production/latest.json";
} // namespace

ReleaseListener::ReleaseListener(std::string conninfo, QString storageDir, std::string releaseTopic,
                                 RealtimeHub& hub, std::function<void()> reloadSchema,
                                 QObject* parent)
    : QObject(parent)
    , m_conninfo(std::move(conninfo))
    , m_storageDir(std::move(storageDir))
    , m_releaseTopic(std::move(releaseTopic))
    , m_hub(hub)
    , m_reloadSchema(std::move(reloadSchema)) {
    m_reconnectTimer.setInterval(kReconnectIntervalMs);
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (start()) {
            m_reconnectTimer.stop();
        }
    });
}

ReleaseListener::~ReleaseListener() = default;

std::expected<void, std::string> ReleaseListener::start() {
    m_connection.reset();
    auto connection = PgConnection::open(m_conninfo, "");
    if (!connection) {
        return std::unexpected(connection.error());
    }
    for (const char* channel : {"revodivi_release", "pgrst"}) {
        if (auto listening = (*connection)->listen(channel); !listening) {
            return std::unexpected(listening.error());
        }
    }
    m_connection = std::move(*connection);
    connect(m_connection.get(), &PgConnection::notified, this, &ReleaseListener::onNotified);
    connect(m_connection.get(), &PgConnection::lostConnection, this, [this] {
        if (!m_reconnectTimer.isActive()) {
            m_reconnectTimer.start();
        }
    });
    return {};
}

void ReleaseListener::onNotified(const QString& channel, const QByteArray& payload) {
    if (channel == QLatin1String("pgrst")) {
        if (payload.trimmed() == "reload schema" || payload.trimmed().isEmpty()) {
            m_reloadSchema();
        }
        return;
    }
    if (channel == QLatin1String("revodivi_release")) {
        onRelease(payload);
    }
}

void ReleaseListener::onRelease(const QByteArray& payload) {
    const auto parsed =
        nlohmann::ordered_json::parse(payload.begin(), payload.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("version") ||
        !parsed["version"].is_string()) {
        return;
    }
    if (parsed.contains("manifest") && parsed["manifest"].is_object()) {
        if (!writeManifest(QByteArray::fromStdString(parsed["manifest"].dump(2)))) {
            QTextStream(stderr) << "revodivi-gateway: could not write the release manifest\n";
        }
    }
    nlohmann::ordered_json broadcastPayload = nlohmann::ordered_json::object();
    broadcastPayload["version"] = parsed["version"];
    m_hub.broadcast(m_releaseTopic, "release", broadcastPayload);
}

bool ReleaseListener::writeManifest(const QByteArray& manifest) const {
    if (m_storageDir.isEmpty()) {
        return true;
    }
    const QString path = QDir(m_storageDir).filePath(QString::fromLatin1(kManifestPath));
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(manifest);
    file.write("\n");
    return file.commit();
}

} // namespace revodivi::gateway

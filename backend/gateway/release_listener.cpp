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
constexpr int reconnectIntervalMs = 5000;
constexpr const char* manifestPath = "velto-terminal-updates/production/latest.json";
} // namespace

ReleaseListener::ReleaseListener(std::string conninfo, QString storageDir, std::string releaseTopic,
                                 RealtimeHub& hub, std::function<void()> reloadSchema,
                                 QObject* parent)
    : QObject(parent)
    , conninfo_(std::move(conninfo))
    , storageDir_(std::move(storageDir))
    , releaseTopic_(std::move(releaseTopic))
    , hub_(hub)
    , reloadSchema_(std::move(reloadSchema)) {
    reconnectTimer_.setInterval(reconnectIntervalMs);
    connect(&reconnectTimer_, &QTimer::timeout, this, [this] {
        if (start()) {
            reconnectTimer_.stop();
        }
    });
}

ReleaseListener::~ReleaseListener() = default;

std::expected<void, std::string> ReleaseListener::start() {
    connection_.reset();
    auto connection = PgConnection::open(conninfo_, "");
    if (!connection) {
        return std::unexpected(connection.error());
    }
    for (const char* channel : {"revodivi_release", "pgrst"}) {
        if (auto listening = (*connection)->listen(channel); !listening) {
            return std::unexpected(listening.error());
        }
    }
    connection_ = std::move(*connection);
    connect(connection_.get(), &PgConnection::notified, this, &ReleaseListener::onNotified);
    connect(connection_.get(), &PgConnection::lostConnection, this, [this] {
        if (!reconnectTimer_.isActive()) {
            reconnectTimer_.start();
        }
    });
    return {};
}

void ReleaseListener::onNotified(const QString& channel, const QByteArray& payload) {
    if (channel == QLatin1String("pgrst")) {
        if (payload.trimmed() == "reload schema" || payload.trimmed().isEmpty()) {
            reloadSchema_();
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
    hub_.broadcast(releaseTopic_, "release", broadcastPayload);
}

bool ReleaseListener::writeManifest(const QByteArray& manifest) const {
    if (storageDir_.isEmpty()) {
        return true;
    }
    const QString path = QDir(storageDir_).filePath(QString::fromLatin1(manifestPath));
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

#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace revodivi::gateway {

class PgConnection;
class RealtimeHub;

// Hears new releases from the database (LISTEN revodivi_release): writes the
// release manifest to public storage and broadcasts "release" to the
// terminals. Also hears PostgREST's "reload schema" on channel pgrst.
class ReleaseListener : public QObject {
    Q_OBJECT

public:
    ReleaseListener(std::string conninfo, QString storageDir, std::string releaseTopic,
                    RealtimeHub& hub, std::function<void()> reloadSchema,
                    QObject* parent = nullptr);
    ~ReleaseListener() override;

    [[nodiscard]] std::expected<void, std::string> start();
    // Handles one notification payload of channel revodivi_release.
    void onRelease(const QByteArray& payload);

private:
    void onNotified(const QString& channel, const QByteArray& payload);
    [[nodiscard]] bool writeManifest(const QByteArray& manifest) const;

    std::string m_conninfo;
    QString m_storageDir;
    std::string m_releaseTopic;
    RealtimeHub& m_hub;
    std::function<void()> m_reloadSchema;
    std::unique_ptr<PgConnection> m_connection;
    QTimer m_reconnectTimer;
};

} // namespace revodivi::gateway

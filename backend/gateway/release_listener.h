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

    std::string conninfo_;
    QString storageDir_;
    std::string releaseTopic_;
    RealtimeHub& hub_;
    std::function<void()> reloadSchema_;
    std::unique_ptr<PgConnection> connection_;
    QTimer reconnectTimer_;
};

} // namespace revodivi::gateway

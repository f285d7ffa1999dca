#pragma once

#include "gateway/release_publisher.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace revodivi::gateway {

class PgConnection;

// Keeps the gateway in step with the releases table: LISTEN revodivi_release
// says that a release was recorded, and every notification, start and
// reconnection reads the table and hands it to the publisher, then records
// what became of each release. Reading the table on reconnection catches up
// with releases recorded while the connection was down. Also hears
// PostgREST's "reload schema" on channel pgrst.
class ReleaseListener : public QObject {
    Q_OBJECT

public:
    ReleaseListener(std::string conninfo, ReleasePublisher publisher,
                    std::function<void()> reloadSchema, QObject* parent = nullptr);
    ~ReleaseListener() override;

    // Connects and publishes what is pending; fails when either fails.
    [[nodiscard]] std::expected<void, std::string> start();

private:
    void onNotified(const QString& channel, const QByteArray& payload);
    [[nodiscard]] std::expected<void, std::string> catchUp();
    void reconnectLater();

    std::string m_conninfo;
    ReleasePublisher m_publisher;
    std::function<void()> m_reloadSchema;
    std::unique_ptr<PgConnection> m_connection;
    QTimer m_reconnectTimer;
};

} // namespace revodivi::gateway

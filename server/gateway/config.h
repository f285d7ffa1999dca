#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <expected>
#include <string>

namespace revodivi::gateway {

enum class BroadcastForm { Text, Binary };

// Settings of the gateway, from the command line and the environment.
struct GatewayConfig {
    QHostAddress listenAddress{QHostAddress::LocalHost};
    quint16 port = 54321;
    QString portFile;
    // The anonymous key every request must carry. A setting, never built in.
    std::string anonKey;
    // libpq connection string of the login role (REVODIVI_GATEWAY_DATABASE_URL).
    std::string databaseUrl;
    std::string databaseRole = "anon";
    std::string schema = "public";
    int poolSize = 8;
    QString storageDir;
    // The terminal version a release manifest is served for while no release
    // was published (empty: none is served).
    QString currentVersion;
    bool testMode = false;
    BroadcastForm broadcastForm = BroadcastForm::Text;
    QString releaseChannel = QStringLiteral("velto-terminal-production-updates");
    bool generatedAnonKey = false;
};

[[nodiscard]] QString usageText();

// Parses the arguments (without the program name). Environment values:
// REVODIVI_ANON_KEY, REVODIVI_GATEWAY_DATABASE_URL.
[[nodiscard]] std::expected<GatewayConfig, QString> parseConfig(const QStringList& arguments);

// A random key for a development start that was given none.
[[nodiscard]] std::string generateDevelopmentKey();

} // namespace revodivi::gateway

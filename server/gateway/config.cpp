#include "gateway/config.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <cstdlib>

namespace revodivi::gateway {

QString usageText() {
    return QStringLiteral(
        "usage: revodivi-gateway [options]\n"
        "  --listen ADDRESS         loopback address to listen on (default 127.0.0.1)\n"
        "  --port N                 port (default 54321; 0 picks a free one)\n"
        "  --port-file FILE         write the port in use to FILE once listening\n"
        "  --anon-key KEY           anonymous API key (default: $REVODIVI_ANON_KEY)\n"
        "  --generate-anon-key      development: make up a key and print it\n"
        "  --database URL           libpq connection (default: $REVODIVI_GATEWAY_DATABASE_URL)\n"
        "  --database-role ROLE     role taken for the procedures (default anon)\n"
        "  --pool-size N            database connections (default 8)\n"
        "  --storage-dir DIR        root of /storage/v1/object/public/<bucket>/<path>\n"
        "  --current-version V      serve a release manifest for version V while the storage\n"
        "                           holds none and no release was published\n"
        "  --broadcast-form FORM    text or binary frames for release broadcasts (default text)\n"
        "  --test-mode              enable fault injection and the /__revodivi test endpoints\n");
}

std::expected<GatewayConfig, QString> parseConfig(const QStringList& arguments) {
    GatewayConfig config;
    if (const char* key = std::getenv("REVODIVI_ANON_KEY")) {
        config.anonKey = key;
    }
    if (const char* url = std::getenv("REVODIVI_GATEWAY_DATABASE_URL")) {
        config.databaseUrl = url;
    }
    bool generate = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        auto value = [&]() -> std::expected<QString, QString> {
            if (i + 1 >= arguments.size()) {
                return std::unexpected(option + QStringLiteral(" needs a value"));
            }
            return arguments[++i];
        };
        std::expected<QString, QString> text;
        if (option == QLatin1String("--test-mode")) {
            config.testMode = true;
            continue;
        }
        if (option == QLatin1String("--generate-anon-key")) {
            generate = true;
            continue;
        }
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            return std::unexpected(usageText());
        }
        text = value();
        if (!text) {
            return std::unexpected(text.error());
        }
        if (option == QLatin1String("--listen")) {
            config.listenAddress = QHostAddress(*text);
            if (config.listenAddress.isNull() || !config.listenAddress.isLoopback()) {
                return std::unexpected(
                    QStringLiteral("the gateway listens on loopback addresses only"));
            }
        } else if (option == QLatin1String("--port")) {
            bool ok = false;
            const uint port = text->toUInt(&ok);
            if (!ok || port > 65535) {
                return std::unexpected(QStringLiteral("invalid port"));
            }
            config.port = static_cast<quint16>(port);
        } else if (option == QLatin1String("--port-file")) {
            config.portFile = *text;
        } else if (option == QLatin1String("--anon-key")) {
            config.anonKey = text->toStdString();
        } else if (option == QLatin1String("--database")) {
            config.databaseUrl = text->toStdString();
        } else if (option == QLatin1String("--database-role")) {
            config.databaseRole = text->toStdString();
        } else if (option == QLatin1String("--pool-size")) {
            bool ok = false;
            config.poolSize = text->toInt(&ok);
            if (!ok || config.poolSize < 1 || config.poolSize > 64) {
                return std::unexpected(QStringLiteral("pool size must be 1 to 64"));
            }
        } else if (option == QLatin1String("--storage-dir")) {
            config.storageDir = *text;
        } else if (option == QLatin1String("--current-version")) {
            static const QRegularExpression kVersion(
                QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+([-+][0-9A-Za-z.+-]+)?$"));
            if (!kVersion.match(*text).hasMatch()) {
                return std::unexpected(QStringLiteral("invalid version ") + *text);
            }
            config.currentVersion = *text;
        } else if (option == QLatin1String("--broadcast-form")) {
            if (*text == QLatin1String("text")) {
                config.broadcastForm = BroadcastForm::Text;
            } else if (*text == QLatin1String("binary")) {
                config.broadcastForm = BroadcastForm::Binary;
            } else {
                return std::unexpected(QStringLiteral("broadcast form must be text or binary"));
            }
        } else {
            return std::unexpected(QStringLiteral("unknown option ") + option + QLatin1Char('\n') +
                                   usageText());
        }
    }
    if (config.anonKey.empty() && generate) {
        config.anonKey = generateDevelopmentKey();
        config.generatedAnonKey = true;
    }
    if (config.anonKey.empty()) {
        return std::unexpected(QStringLiteral(
            "no anonymous key: set REVODIVI_ANON_KEY, --anon-key or --generate-anon-key"));
    }
    if (config.databaseUrl.empty()) {
        return std::unexpected(
            QStringLiteral("no database: set REVODIVI_GATEWAY_DATABASE_URL or --database"));
    }
    return config;
}

std::string generateDevelopmentKey() {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string key = "dev-";
    auto* generator = QRandomGenerator::system();
    for (int i = 0; i < 48; ++i) {
        key += kAlphabet[generator->bounded(64)];
    }
    return key;
}

} // namespace revodivi::gateway

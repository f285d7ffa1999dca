#include "gateway/config.h"
#include "gateway/gateway.h"
#include "gateway/stop_signals.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTextStream>

int main(int argc, char* argv[]) {
    // The plain Unix event dispatcher costs less per turn than the GLib one,
    // and every request takes several turns.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("revodivi-gateway"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const revodivi::gateway::StopSignals stopSignals;
    if (!stopSignals.installed()) {
        err << "revodivi-gateway: cannot handle the stop signals\n";
        return 1;
    }

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    auto config = revodivi::gateway::parseConfig(arguments);
    if (!config) {
        err << config.error() << '\n';
        return 2;
    }

    revodivi::gateway::Gateway gateway(*config);
    if (auto started = gateway.start(); !started) {
        err << "revodivi-gateway: " << QString::fromStdString(started.error()) << '\n';
        return 1;
    }
    const QString baseUrl =
        QStringLiteral("http://%1:%2/").arg(config->listenAddress.toString()).arg(gateway.port());
    out << "revodivi-gateway listening on " << baseUrl << (config->testMode ? " (test mode)" : "")
        << '\n';
    if (config->generatedAnonKey) {
        // A development start without a key: the terminal needs to be told it.
        out << "REVODIVI_BACKEND_URL=" << baseUrl << '\n';
        out << "REVODIVI_ANON_KEY=" << QString::fromStdString(config->anonKey) << '\n';
    }
    out.flush();
    if (!config->portFile.isEmpty()) {
        QSaveFile portFile(config->portFile);
        if (portFile.open(QIODevice::WriteOnly)) {
            portFile.write(QByteArray::number(gateway.port()) + '\n');
            (void)portFile.commit();
        }
    }
    return QCoreApplication::exec();
}

// Stands in for the terminal in the restart test: takes the instance lock as
// the terminal does, notes each generation in a marker file and restarts once
// through the terminal's own restart.
#include "host/startup/instance_startup.h"
#include "host/startup/restart.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QFile marker(arguments.value(0));
    const bool firstGeneration = !marker.exists();
    if (!marker.open(QIODevice::Append))
        return 2;

    auto claimed = revodivi::host::claimInstance();
    if (!claimed)
        return 3;
    if (!*claimed) {
        marker.write("second-instance\n");
        return 0;
    }
    marker.write(QStringLiteral("acquired %1 %2\n")
                     .arg(QCoreApplication::applicationPid())
                     .arg(arguments.join(QLatin1Char(' ')))
                     .toUtf8());
    marker.close();
    if (!firstGeneration)
        return 0;

    revodivi::host::OwnInstance instance = std::move(**claimed);
    QTimer::singleShot(0, [&] {
        if (!revodivi::host::restartApplication(instance, arguments))
            QCoreApplication::exit(4);
    });
    return QCoreApplication::exec();
}

// The floor of the start-up bench: the least a Qt Widgets window of the
// terminal's size and kind costs on this machine (the libraries, the X
// connection, one label painted on a translucent frameless window), measured
// with the terminal's own first-frame report. What the terminal adds above it
// is ours to spend; what lies below it is not.
//
// With --keychain it first asks the system keychain for an entry that does
// not exist, as the terminal must before it knows to show the pairing screen:
// on Linux that loads the Secret Service client (libsecret, GIO, libgcrypt)
// and makes one round trip on the session bus.
#include "host/startup/first_frame_report.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <qt6keychain/keychain.h>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (application.arguments().contains(QStringLiteral("--keychain"))) {
        QKeychain::ReadPasswordJob job(QStringLiteral("com.velto.revodivi.startup-floor"));
        job.setAutoDelete(false);
        job.setKey(QStringLiteral("absent"));
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job.start();
        loop.exec();
    }
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(440, 680);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("VELTO"), &window));
    revodivi::host::reportFirstFrameWhen(window, [] { return true; });
    window.show();
    return QApplication::exec();
}

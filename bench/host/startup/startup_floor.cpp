// The floor of the start-up bench: the least a Qt Widgets window of the
// terminal's size and kind costs on this machine (the libraries, the X
// connection, one label painted on a translucent frameless window), measured
// with the terminal's own first-frame report. What the terminal adds above it
// is ours to spend; what lies below it is not.
#include "host/startup/first_frame_report.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(440, 680);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("VELTO"), &window));
    revodivi::host::reportFirstFrameWhen(window, [] { return true; });
    window.show();
    return QApplication::exec();
}

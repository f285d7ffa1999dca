#include <gmock/gmock.h>

#include <QCoreApplication>

// Host events reach their listeners through the GUI thread's event loop, so
// the tests run with an application object on the main thread.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef REVODIVI_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    TestApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

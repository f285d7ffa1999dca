#include "host/scanner/linux/x11_record_key_tap.h"
#include "host/scanner/scanner_listener.h"
#include "host/scanner/scanner_status.h"

#include <gtest/gtest.h>

namespace revodivi::host {
namespace {

// A display nobody serves: "unix:" rules out a fall-back to TCP.
constexpr auto kNoDisplay = "unix:4242";

TEST(X11KeyTapWithoutDisplay, IsUnavailableNeitherDeniedNorFailed) {
    X11RecordKeyTapFactory factory(kNoDisplay);
    const auto opened = factory.open();
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind, KeyTapOpenError::Kind::Unavailable);
}

TEST(X11KeyTapWithoutDisplay, ListenerStatusIsUnavailable) {
    core::RevodiviState state;
    EventBridge events;
    ScannerListener listener(state, events, std::make_shared<X11RecordKeyTapFactory>(kNoDisplay),
                             std::make_shared<X11PermissionProbe>());
    EXPECT_EQ(listener.startScannerListener(), kScannerUnavailable);
    EXPECT_FALSE(state.scannerRunning.load().value_or(true));
}

TEST(X11PermissionProbe, X11HasNoListenPermissionToRefuse) {
    EXPECT_TRUE(X11PermissionProbe().listenAccessGranted());
}

} // namespace
} // namespace revodivi::host

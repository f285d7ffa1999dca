#include "terminal/backend/realtime_frames.h"

#include <gtest/gtest.h>

#include <string>

namespace revodivi::backend {
namespace {

/// A broadcast frame whose payload holds `depth` nested arrays.
QString frameWithPayloadDepth(int depth) {
    const std::string nested = std::string(depth, '[') + std::string(depth, ']');
    return QString::fromStdString(
        R"([null,null,"realtime:topic","broadcast",{"event":"release","payload":)" + nested + "}]");
}

TEST(RealtimeFrames, FramesNestedFarDeeperThanAnyMessageAreRefused) {
    struct Row {
        int depth;
        bool decoded;
    };
    // Decoding one this deep copied its payload recursively and overflowed
    // the stack of the terminal's event loop.
    for (const Row& row : {Row{1, true}, Row{62, true}, Row{64, false}, Row{200000, false}}) {
        const auto message = decodeTextFrame(frameWithPayloadDepth(row.depth));
        EXPECT_EQ(message.has_value(), row.decoded) << row.depth;
        if (message) {
            EXPECT_EQ(broadcastEventName(*message), "release");
        }
    }
}

} // namespace
} // namespace revodivi::backend

#include "host/scanner/key_record_queue.h"

#include <gtest/gtest.h>

#include <thread>

namespace revodivi::host {
namespace {

using namespace std::chrono_literals;

KeyRecord record(std::uint32_t code) {
    return {std::chrono::steady_clock::now(), KeyEventKind::Press, PhysicalKey::A, code};
}

std::uint32_t codeOf(const KeyTapReceive& received) {
    const auto* taken = std::get_if<KeyRecord>(&received);
    return taken == nullptr ? ~0u : taken->nativeCode;
}

TEST(KeyRecordQueue, DeliversInOrderAndTimesOutWhenEmpty) {
    KeyRecordQueue queue;
    EXPECT_TRUE(queue.push(record(1)));
    EXPECT_TRUE(queue.push(record(2)));
    EXPECT_EQ(codeOf(queue.receive(10ms)), 1u);
    EXPECT_EQ(codeOf(queue.receive(10ms)), 2u);
    EXPECT_EQ(queue.receive(10ms), KeyTapReceive(KeyTapTimedOut{}));
}

TEST(KeyRecordQueue, HoldsAtMost4096AndDropsTheNewest) {
    KeyRecordQueue queue;
    for (std::uint32_t code = 0; code < 4096; ++code)
        ASSERT_TRUE(queue.push(record(code)));
    EXPECT_FALSE(queue.push(record(5000)));
    EXPECT_FALSE(queue.push(record(5001)));
    EXPECT_EQ(queue.droppedCount(), 2u);

    for (std::uint32_t code = 0; code < 4096; ++code)
        ASSERT_EQ(codeOf(queue.receive(0ms)), code);
    EXPECT_EQ(queue.receive(0ms), KeyTapReceive(KeyTapTimedOut{}));
    // Room again once drained, across the ring's wrap.
    EXPECT_TRUE(queue.push(record(6000)));
    EXPECT_EQ(codeOf(queue.receive(0ms)), 6000u);
}

TEST(KeyRecordQueue, ClosedOnlyOnceDrained) {
    KeyRecordQueue queue;
    ASSERT_TRUE(queue.push(record(7)));
    queue.close();
    EXPECT_EQ(codeOf(queue.receive(10ms)), 7u);
    EXPECT_EQ(queue.receive(10ms), KeyTapReceive(KeyTapClosed{}));
    EXPECT_EQ(queue.receive(10ms), KeyTapReceive(KeyTapClosed{}));
}

TEST(KeyRecordQueue, WaitingReceiverWakesForARecordAndForClosing) {
    KeyRecordQueue queue;
    std::thread producer([&queue] {
        std::this_thread::sleep_for(50ms);
        (void)queue.push(record(9));
        std::this_thread::sleep_for(50ms);
        queue.close();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(codeOf(queue.receive(30s)), 9u);
    EXPECT_EQ(queue.receive(30s), KeyTapReceive(KeyTapClosed{}));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    producer.join();
}

} // namespace
} // namespace revodivi::host

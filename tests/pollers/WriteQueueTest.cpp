/*
 * Checks that the queue hands requests back whole and in append order, first on one thread, then
 * with a producer and a consumer running together. Numbered spreads one number over several fields
 * and ExpectNumbered recomputes them, so a torn or mixed-up request shows as a mismatch.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "pollers/WriteQueue.h"

namespace {

WriteRequest Numbered(std::uint16_t number)
{
    WriteRequest request;
    request.TransactionId[0] = static_cast<std::uint8_t>(number >> 8);
    request.TransactionId[1] = static_cast<std::uint8_t>(number & 0xFF);
    request.FunctionCode = 16;
    request.StartAddress = number;
    // A byte far from the header fields, to reveal a partial copy; 300 * 7 = 2100 is stored as 52.
    request.ValueBytes[511] = static_cast<std::uint8_t>(number * 7);
    return request;
}

void ExpectNumbered(const WriteRequest& request, std::uint16_t number)
{
    EXPECT_EQ(request.TransactionId[0], number >> 8);
    EXPECT_EQ(request.TransactionId[1], number & 0xFF);
    EXPECT_EQ(request.StartAddress, number);
    EXPECT_EQ(request.ValueBytes[511], static_cast<std::uint8_t>(number * 7));
}

TEST(WriteQueueTest, TakesInAppendOrderAndNothingWhenEmpty)
{
    WriteQueue queue;
    EXPECT_FALSE(queue.TakeFront().has_value());
    queue.Append(Numbered(1));
    queue.Append(Numbered(2));
    auto first = queue.TakeFront();
    ASSERT_TRUE(first.has_value());
    ExpectNumbered(*first, 1);
    auto second = queue.TakeFront();
    ASSERT_TRUE(second.has_value());
    ExpectNumbered(*second, 2);
    EXPECT_FALSE(queue.TakeFront().has_value());
    EXPECT_TRUE(queue.Empty());
}

// The write editor appends on the GUI thread while the poller takes from the
// front on its own; every request must arrive whole, once, and in order.
TEST(WriteQueueTest, AppendAndTakeOnTwoThreads)
{
    constexpr std::uint16_t Requests = 20000;
    WriteQueue queue;
    std::thread producer([&queue] {
        for (std::uint16_t i = 0; i < Requests; ++i) queue.Append(Numbered(i));
    });
    std::vector<std::uint16_t> taken;
    taken.reserve(Requests);
    // Counts requests instead of stopping at an empty queue, which may only mean the producer is
    // behind.
    while (taken.size() < Requests) {
        if (auto request = queue.TakeFront()) {
            taken.push_back(request->StartAddress);
            ExpectNumbered(*request, request->StartAddress);
        } else {
            std::this_thread::yield();
        }
    }
    // Must come before the ASSERT below: a failed one returns at once, and destroying a joinable
    // std::thread terminates the program.
    producer.join();
    for (std::uint16_t i = 0; i < Requests; ++i) ASSERT_EQ(taken[i], i);
    EXPECT_TRUE(queue.Empty());
}

}  // namespace

#include "realtime/transport/DeadlineQueue.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace realtime {
namespace {

std::vector<int> FireDue(DeadlineQueue<int>& queue, double now) {
    std::vector<int> fired;
    queue.PopDue(now, [&](int key) { fired.push_back(key); });
    return fired;
}

TEST(DeadlineQueue, FiresDueDeadlinesInTimeOrderAndTiesInScheduleOrder) {
    DeadlineQueue<int> queue;
    queue.Schedule(1, 3.0);
    queue.Schedule(2, 1.0);
    queue.Schedule(3, 2.0);
    queue.Schedule(4, 1.0);  // same time as 2, set later
    queue.Schedule(5, 9.0);
    EXPECT_EQ(queue.next(), 1.0);
    EXPECT_EQ(FireDue(queue, 0.5), std::vector<int>{});
    EXPECT_EQ(FireDue(queue, 3.0), (std::vector<int>{2, 4, 3, 1}));
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.next(), 9.0);
    EXPECT_EQ(FireDue(queue, 3.0), std::vector<int>{});  // a fired deadline never fires twice
}

TEST(DeadlineQueue, CancelledAndMovedDeadlinesDoNotFire) {
    DeadlineQueue<int> queue;
    queue.Schedule(1, 1.0);
    queue.Schedule(2, 2.0);
    queue.Schedule(3, 3.0);
    EXPECT_TRUE(queue.Cancel(1));
    EXPECT_FALSE(queue.Cancel(1));
    EXPECT_FALSE(queue.contains(1));
    queue.Schedule(3, 0.5);  // moved earlier: fires once, at its new time
    queue.Schedule(2, 5.0);  // moved later
    EXPECT_EQ(queue.next(), 0.5);
    EXPECT_EQ(FireDue(queue, 4.0), std::vector<int>{3});
    EXPECT_EQ(queue.deadlineOf(2), 5.0);
    EXPECT_EQ(FireDue(queue, 5.0), std::vector<int>{2});
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(std::isinf(queue.next()));
}

TEST(DeadlineQueue, AHandlerMaySetDeadlinesWhileFiring) {
    DeadlineQueue<int> queue;
    queue.Schedule(1, 1.0);
    std::vector<int> fired;
    queue.PopDue(2.0, [&](int key) {
        fired.push_back(key);
        if (key == 1) {
            queue.Schedule(1, 10.0);  // the same key again, later
            queue.Schedule(2, 1.5);   // due already: fires in this call
        }
    });
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.deadlineOf(1), 10.0);
}

TEST(DeadlineQueue, ManyCancellationsKeepTheOrder) {
    DeadlineQueue<int> queue;
    // Keys come and go far more often than their deadlines are due (logins that arrive in time).
    for (int round = 0; round < 1000; ++round) {
        queue.Schedule(round, 100.0 + round);
        if (round % 10 != 0) queue.Cancel(round);
    }
    EXPECT_EQ(queue.size(), 100u);
    std::vector<int> fired = FireDue(queue, 1e9);
    ASSERT_EQ(fired.size(), 100u);
    for (size_t i = 0; i < fired.size(); ++i) EXPECT_EQ(fired[i], static_cast<int>(i) * 10);
}

}  // namespace
}  // namespace realtime

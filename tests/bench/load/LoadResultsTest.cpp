#include "bench/load/LoadResults.h"

#include <gtest/gtest.h>

#include <vector>

namespace hvload {
namespace {

TEST(LatencyHistogramTest, MergeGivesTheQuantilesOfAllSamples) {
    // Thread a saw only fast deliveries, thread b only slow ones: the merged p50 and p99 lie in b's range,
    // which neither histogram alone shows.
    LatencyHistogram a, b, all;
    for (int i = 0; i < 40; ++i) {
        a.Add(100e-6);
        all.Add(100e-6);
    }
    for (int i = 0; i < 60; ++i) {
        b.Add(5e-3);
        all.Add(5e-3);
    }
    b.Add(3.0);  // overflow
    all.Add(3.0);
    LatencyHistogram merged;
    merged.Merge(a);
    merged.Merge(b);
    EXPECT_EQ(merged.count(), all.count());
    for (double q : {0.0, 0.3, 0.4, 0.41, 0.5, 0.99, 1.0}) EXPECT_DOUBLE_EQ(merged.Quantile(q), all.Quantile(q)) << q;
    EXPECT_DOUBLE_EQ(merged.maxSeconds(), 3.0);
    EXPECT_DOUBLE_EQ(merged.meanSeconds(), all.meanSeconds());

    LatencyHistogram empty;
    merged.Merge(empty);
    EXPECT_EQ(merged.count(), all.count());
}

LoadResults ThreadResults(uint64_t sent, uint64_t delivered, uint64_t passes, double setup, double latency) {
    LoadResults r;
    r.setupComplete = true;
    r.statesSent = sent;
    r.expectedDeliveries = sent * 9;
    r.delivered = delivered;
    r.servicePasses = passes;
    r.setupSeconds = setup;
    r.probesSent = 2;
    r.probesAnswered = 1;
    r.clientPingSum = 0.004;
    r.clientsPinged = 2;
    r.stateLatency.Add(latency);
    return r;
}

TEST(LoadResultsTest, MergeSumsCountsAndKeepsTheSlowestThread) {
    LoadResults run;
    run.windowSeconds = 2.0;
    run.generatorCpuSeconds = 0.5;
    run.threads = 3;
    LoadResults withProblem = ThreadResults(30, 260, 900, 1.0, 6e-3);
    withProblem.problems.push_back("load-2-1: disconnected: Timeout");
    // A thread with no pass at all (it had nothing to service) must count as the slowest, not be skipped.
    for (const LoadResults& thread :
         {ThreadResults(10, 90, 1000, 0.5, 1e-3), withProblem, ThreadResults(20, 180, 0, 2.5, 2e-3)})
        run.MergeThread(thread);

    EXPECT_EQ(run.statesSent, 60u);
    EXPECT_EQ(run.expectedDeliveries, 540u);
    EXPECT_EQ(run.delivered, 530u);
    EXPECT_EQ(run.probesSent, 6u);
    EXPECT_EQ(run.probesAnswered, 3u);
    EXPECT_EQ(run.stateLatency.count(), 3u);
    EXPECT_DOUBLE_EQ(run.stateLatency.maxSeconds(), 6e-3);
    EXPECT_DOUBLE_EQ(run.meanClientPingSeconds(), 0.002);
    EXPECT_EQ(run.servicePasses, 0u);
    EXPECT_DOUBLE_EQ(run.setupSeconds, 2.5);
    ASSERT_EQ(run.problems.size(), 1u);
    EXPECT_EQ(run.threadsMerged, 3);
    // The run's own figures are untouched.
    EXPECT_DOUBLE_EQ(run.windowSeconds, 2.0);
    EXPECT_DOUBLE_EQ(run.generatorCpuSeconds, 0.5);
    EXPECT_EQ(run.threads, 3);
    ASSERT_TRUE(run.generatorMicrosPerDelivery().has_value());
    EXPECT_NEAR(*run.generatorMicrosPerDelivery(), 1e6 * 0.5 / 530.0, 1e-9);
    EXPECT_FALSE(run.serverMicrosPerDelivery().has_value());
}

}  // namespace
}  // namespace hvload

// Keep-alive on a bad network: a quiet session must survive loss and jitter.
#include <gtest/gtest.h>

#include "tests/support/net/ClientCluster.h"

namespace realtime {
namespace {

using testing::ClientCluster;
using testing::ClusterConfig;

// A client in a quiet room sends little more than its keep-alive. When that Ping travelled unreliably, a
// lossy network could leave the client hearing nothing for the whole server time-out and end the session.
TEST(KeepAlive, QuietClientStaysConnectedUnderLossAndJitter) {
    // Seeds 1308 and 2070 lose ten unreliable Ping/Pong round trips in a row within the 30 s.
    for (uint64_t seed : {1u, 2u, 3u, 1308u, 2070u}) {
        ClusterConfig config;
        config.conditions.seed = seed;
        config.conditions.lossProbability = 0.2;
        config.conditions.jitterSeconds = 0.15;
        config.stepSeconds = 0.02;
        ClientCluster cluster(config);
        ClientSettings settings = testing::ClusterClientSettings("Quiet");
        settings.serverTimeoutSeconds = ClientSettings{}.serverTimeoutSeconds;
        settings.pingIntervalSeconds = ClientSettings{}.pingIntervalSeconds;
        const size_t quiet = cluster.AddClient(settings);
        ASSERT_TRUE(cluster.Connect(quiet)) << "seed " << seed;
        ASSERT_TRUE(cluster.CreateRoom(quiet, "quiet")) << "seed " << seed;
        cluster.RunFor(30.0);
        EXPECT_TRUE(cluster.client(quiet).inRoom())
                << "seed " << seed << ": " << ToString(cluster.client(quiet).disconnectCause());
        EXPECT_TRUE(cluster.recorder(quiet).disconnects.empty()) << "seed " << seed;
    }
}

}  // namespace
}  // namespace realtime

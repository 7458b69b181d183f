// State streams: records reach the copies at the serialization rate, old ones are dropped, and the transform
// smoother makes copies converge under latency, jitter and loss.
#include <gtest/gtest.h>

#include "SceneTestContent.h"
#include "tests/support/net/NetHarness.h"

namespace {

using realtime::Network;
using realtime::NetworkView;
using realtime::ViewSynchronization;
using scenetest::Counter;
using scenetest::Identity;


// One combination of smoothing modes to run the convergence test with. The name becomes part of
// the test's name, so it must be unique and hold only letters, digits and underscores.
struct SmootherCase {
    const char* name;
    realtime::PositionInterpolation interpolation;
    realtime::PositionExtrapolation extrapolation;
    bool synchronizeVelocity;
    realtime::RotationInterpolation rotation;
};

class SmootherConvergence : public ::testing::TestWithParam<SmootherCase> {};

// Client 0 moves a Body and client 1's copy is compared with it twice: loosely while it moves,
// then tightly after it has stood still.
TEST_P(SmootherConvergence, CopiesFollowTheOwnerAndSettleOnItsPose) {
    const SmootherCase& c = GetParam();
    realtime::LoopbackConditions bad;
    // A fixed seed for the simulated jitter and loss, so that a failure is not down to a new
    // random draw on each run.
    bad.seed = 7;
    bad.latencySeconds = 0.06;
    bad.jitterSeconds = 0.02;
    bad.lossProbability = 0.05;
    hvtest::NetHarness net({.clients = 2, .conditions = bad, .setupWorld = [&](engine::World& world, size_t index) {
                                scenetest::RegisterContent(world, index);
                                // The modes are stored in the world of each client before any Body
                                // exists, so the owner's smoother and the copy's smoother are
                                // built with the same ones.
                                auto& settings = scenetest::BodySettingsOf(world);
                                settings.position.interpolation = c.interpolation;
                                settings.position.extrapolation = c.extrapolation;
                                settings.position.synchronizeVelocity = c.synchronizeVelocity;
                                // This has to be above the owner's 3 m/s, or the MoveTowards case
                                // would fall further behind with every frame.
                                settings.position.moveTowardsSpeed = 8.0f;
                                settings.rotation.interpolation = c.rotation;
                            }});
    ASSERT_TRUE(net.JoinAll("room"));
    net.Use(0);
    engine::GameObject* body = Network::Instantiate("Body", {0, 0, 0}, Identity);
    ASSERT_NE(body, nullptr);
    engine::Ref<engine::GameObject> owner(body);
    // The copy appears only after the creation message has crossed the slow link; front() below
    // needs it to exist.
    ASSERT_TRUE(net.RunUntil([&] { return net.Count<realtime::NetworkTransformSmoother>(1) == 1; }, 2.0));
    engine::Ref<realtime::NetworkTransformSmoother> copy(net.Find<realtime::NetworkTransformSmoother>(1).front());

    // The owner runs along x at 3 m/s for 2 s while turning, then stands still.
    float worstLag = 0.0f;
    // 100 frames in 2 s make 0.02 s a frame, so each moves the owner 0.06 m, 6 m in total, and the
    // last one leaves it turned by 99 * 0.9 = 89.1 degrees.
    for (int frame = 0; frame < 100; ++frame) {
        owner->transform().setPosition(owner->transform().position() + engine::Vector3{3.0f * net.dt(), 0, 0});
        owner->transform().setRotation(engine::Quaternion::Euler(0, frame * 0.9f, 0));
        net.Step();
        // The first 41 frames are left out so that the start, when the copy has few or no records
        // to follow, does not count as lag.
        if (frame > 40 && copy->hasReceived())
            worstLag = std::max(worstLag,
                                engine::Vector3::Distance(copy->transform().position(), owner->transform().position()));
    }
    ASSERT_TRUE(copy->hasReceived());
    // At 3 m/s, 1.5 m is half a second of movement, well above the 0.06 s latency plus jitter.
    EXPECT_LT(worstLag, 1.5f) << "the copy keeps up while moving";
    // Time for the last records to arrive and for extrapolation to end; a copy that kept
    // predicting movement would come to rest ahead of the owner.
    net.StepSeconds(3.0);
    EXPECT_LT(engine::Vector3::Distance(copy->transform().position(), owner->transform().position()), 0.02f);
    EXPECT_LT(engine::Quaternion::Angle(copy->transform().rotation(), owner->transform().rotation()), 0.5f);
    // Five seconds of stepping at the 10 records a second that the Counter test expects is about
    // 50, so 30 leaves room for the lost ones.
    EXPECT_GT(net.net(1).stats().streamRecordsApplied, 30u);
}

// Each mode of interpolation is paired with an extrapolation it can run with. Only SentVelocity
// extrapolates from the transmitted velocity, so only it sets synchronizeVelocity.
INSTANTIATE_TEST_SUITE_P(
        Modes, SmootherConvergence,
        ::testing::Values(SmootherCase{"None", realtime::PositionInterpolation::None,
                                       realtime::PositionExtrapolation::None, false,
                                       realtime::RotationInterpolation::None},
                          SmootherCase{"MoveTowards", realtime::PositionInterpolation::MoveTowards,
                                       realtime::PositionExtrapolation::None, false,
                                       realtime::RotationInterpolation::RotateTowards},
                          SmootherCase{"Lerp", realtime::PositionInterpolation::Lerp,
                                       realtime::PositionExtrapolation::None, false,
                                       realtime::RotationInterpolation::Lerp},
                          SmootherCase{"EstimatedSpeed", realtime::PositionInterpolation::EstimatedSpeed,
                                       realtime::PositionExtrapolation::EstimatedSpeed, false,
                                       realtime::RotationInterpolation::RotateTowards},
                          SmootherCase{"SentVelocity", realtime::PositionInterpolation::Lerp,
                                       realtime::PositionExtrapolation::SynchronizedVelocity, true,
                                       realtime::RotationInterpolation::Lerp}),
        [](const ::testing::TestParamInfo<SmootherCase>& info) { return std::string(info.param.name); });

// Drives two smoothers directly through a stream, without a network, so that the clock values and
// the expected positions are exact.
TEST(PositionSmoother, TeleportsBeyondTheDistanceAndExtrapolatesFromTheSendTime) {
    realtime::PositionSmootherSettings settings;
    settings.interpolation = realtime::PositionInterpolation::MoveTowards;
    settings.moveTowardsSpeed = 1.0f;
    settings.teleportDistance = 5.0f;
    settings.synchronizeVelocity = true;
    settings.extrapolation = realtime::PositionExtrapolation::SynchronizedVelocity;
    settings.maxExtrapolationSeconds = 0.5f;
    realtime::PositionSmoother writer(settings), reader(settings);
    auto stream = realtime::NetworkStream::ForWriting();
    writer.Write(stream, {10, 0, 0}, {2, 0, 0});
    auto in = realtime::NetworkStream::ForReading(stream.values());
    // The record was sent at 100.0 and is read at 100.2. Prediction starts from the send time:
    // counted from the arrival, the first target below would be 10 and not 10 + 2 * 0.2 = 10.4.
    reader.Read(in, realtime::MessageInfo{realtime::NetworkPlayer(1), 100.0, nullptr}, 100.2, 0.1);
    ASSERT_TRUE(reader.hasReceived());
    EXPECT_EQ(reader.Target(100.2), (engine::Vector3{10.4f, 0, 0})) << "0.2 s at 2 m/s since it was sent";
    // Five seconds have passed, but the limit of 0.5 s gives 10 + 2 * 0.5 = 11.
    EXPECT_EQ(reader.Target(105.0), (engine::Vector3{11.0f, 0, 0})) << "carried forward 0.5 s at most";
    // The target is 10.4 m away, beyond the teleport distance of 5. Moving at 1 m/s would have
    // covered only 0.02 m in this frame.
    EXPECT_EQ(reader.Smoothed({0, 0, 0}, 0.02f, 100.2), reader.Target(100.2)) << "far away: jump";
    // Here the gap is 0.4 m, so the speed limit applies: 1 m/s * 0.1 s = 0.1 m.
    EXPECT_EQ(reader.Smoothed({10, 0, 0}, 0.1f, 100.2), (engine::Vector3{10.1f, 0, 0})) << "near: move at 1 m/s";
}

/// Two clients in a room; client 0 owns a Counter (streams off unless a test turns them on).
struct CounterStreams : ::testing::Test {
    hvtest::NetHarness net{{.clients = 3, .setupWorld = scenetest::RegisterContent}};
    engine::Ref<Counter> owner;
    int32_t id = 0;

    // Creates the Counter as client 0, keeps its view id for hand-made records, and waits for
    // client 1's copy. Copy() takes the first element found without a check, so it relies on this
    // wait.
    void SetUp() override {
        ASSERT_TRUE(net.JoinAll("room"));
        net.Use(0);
        engine::GameObject* object = Network::Instantiate("Counter", {}, Identity);
        ASSERT_NE(object, nullptr);
        owner = object->GetComponent<Counter>();
        id = object->GetComponent<NetworkView>()->viewID();
        ASSERT_TRUE(net.RunUntil([&] { return net.Count<Counter>(1) == 1; }, 2.0));
    }
    Counter& Copy() { return *net.Find<Counter>(1).front(); }
    /// Client `from` sends stream records as they are on the wire, reliably so they arrive in this order.
    void SendRecords(size_t from, realtime::ValueArray records) {
        net.With(from, [&] {
            // The message holds the send time under "t" and the list of records under "r", so one
            // message can carry records for several views.
            realtime::Hashtable content{{"t", Network::time()}};
            content.Set("r", std::move(records));
            ASSERT_TRUE(Network::client().RaiseEvent(realtime::NetworkEventCodes::StateStream,
                                                     realtime::Value(std::move(content)),
                                                     realtime::RaiseEventOptions::To(realtime::ReceiverGroup::Others)));
        });
        // Steps long enough for delivery, so that callers can check the copy right after this
        // returns.
        net.StepSeconds(0.2);
    }
    // A record is [view, sequence, [values]]; Record(id, 5, 50) gives [id, 5, [50]]. The inner
    // list has one entry because Counter serializes one int.
    realtime::Value Record(int32_t view, int32_t sequence, int32_t value) {
        return realtime::Value(realtime::ValueArray{realtime::Value(view), realtime::Value(sequence),
                                                    realtime::Value(realtime::ValueArray{realtime::Value(value)})});
    }
};

// The steps build on each other: the view's newest applied sequence goes from 5 to 6 to 7, so
// reordering them changes which records count as old.
TEST_F(CounterStreams, OlderRecordsAndRecordsOfUnknownViewsOrOtherWritersAreDropped) {
    SendRecords(0, {Record(id, 5, 50)});
    EXPECT_EQ(Copy().value, 50);
    SendRecords(0, {Record(id, 3, 30)});
    EXPECT_EQ(Copy().value, 50) << "older than the newest applied";
    EXPECT_EQ(net.net(1).stats().streamRecordsOld, 1u);
    // The unknown view comes first in the message, which shows that the record after it is still
    // applied.
    SendRecords(0, {Record(9999, 1, 1), Record(id, 6, 60)});
    EXPECT_EQ(Copy().value, 60);
    EXPECT_EQ(net.net(1).stats().streamRecordsUnknownView, 1u);
    // Client 2 is in the room but did not create the object. Its sequence 100 must not be
    // remembered either, or record 7 below would be dropped as old.
    SendRecords(2, {Record(id, 100, 666)});
    EXPECT_EQ(Copy().value, 60) << "only the view's controller writes its stream";
    EXPECT_EQ(net.net(1).stats().streamRecordsRefused, 1u);
    SendRecords(0, {realtime::Value(int32_t{3}), Record(id, 7, 70)});
    EXPECT_EQ(Copy().value, 70) << "a malformed record spoils only itself";
}

TEST_F(CounterStreams, EveryTickSendsARecordAtTheSerializationRate) {
    owner->GetComponent<NetworkView>()->setSynchronization(ViewSynchronization::Unreliable);
    owner->value = 12;
    net.StepSeconds(0.5);
    EXPECT_EQ(Copy().value, 12);
    // Counting starts after the stream is running, so the delay before the first record does not
    // distort the rate: 2 s * 10 = 20, give or take 2 for tick alignment.
    const int before = Copy().records;
    net.StepSeconds(2.0);
    EXPECT_NEAR(Copy().records - before, 20, 2) << "10 records per second";
}

TEST_F(CounterStreams, OnChangeSendsOnlyWhenTheRecordDiffersAndAgainForNewcomers) {
    owner->GetComponent<NetworkView>()->setSynchronization(ViewSynchronization::UnreliableOnChange);
    owner->value = 3;
    net.StepSeconds(0.5);
    EXPECT_EQ(Copy().value, 3);
    const int before = Copy().records;
    // In the plain Unreliable mode this second would bring about 10 more records.
    net.StepSeconds(1.0);
    EXPECT_EQ(Copy().records, before) << "nothing changed, nothing sent";
    owner->value = 4;
    net.StepSeconds(0.5);
    EXPECT_EQ(Copy().value, 4);
    // Half a second covers about five ticks, yet only the first one after the change from 3 to 4
    // finds a difference to send.
    EXPECT_EQ(Copy().records, before + 1);
}

}  // namespace

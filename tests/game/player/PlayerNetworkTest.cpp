/*
 * Runs several clients against a loopback network and checks how the owner of a player body drives
 * the copies of it in the other clients' worlds. Body(at, owner) gives the body of client `owner`
 * as client `at` sees it, so Body(0, 0) is an original and Body(1, 0) a copy of it. Work on one
 * client's world goes through net.With, and results are awaited with RunUntil or by stepping time,
 * because a message takes frames to arrive. State records carry pose, weapon and body state;
 * separate calls carry shots, throws and the weapon block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "game/network/Extensions.h"
#include "game/player/PlayerAnimations.h"
#include "game/player/PlayerHealthManager.h"
#include "game/weapons/GunManager.h"
#include "game/weapons/RemoteWeapon.h"
#include "game/weapons/ShotNetworkSync.h"
#include "tests/game/player/PlayerFixture.h"

using namespace game;
using engine::Quaternion;
using engine::Vector3;
using playertest::Players;
using playertest::PlayerSetup;

namespace {

// NaN compares false with every number, so a test such as x > limit lets it through; the cases
// below expect it to be refused as NotFinite rather than OutOfRange.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Writes whatever record the test gives it in place of the owner's sync.
class RecordForger : public engine::Behaviour, public realtime::INetworkObservable {
public:
    // Sent again at each serialization until the test replaces it, so one assignment keeps the
    // same record arriving. While it is empty nothing is written.
    realtime::ValueArray values;
    // The values go out one by one in array order, which lets a test drop or retype a single one
    // of them.
    void OnNetworkSerialize(realtime::NetworkStream& stream, const realtime::MessageInfo&) override {
        if (stream.isWriting())
            for (const realtime::Value& value : values) stream.Send(value);
    }
};

// Holds the client's messages from the moment it is in the room until the map scene resumes them.
class PauseOnJoin : public realtime::ClientListener {
public:
    // The client is handed the address of this object, so the client has to outlive it; a test
    // must declare it after the clients it listens to.
    explicit PauseOnJoin(realtime::RoomClient& client) : m_client(client) { client.AddListener(this); }
    ~PauseOnJoin() override { m_client.RemoveListener(this); }
    void OnJoinedRoom() override { m_client.SetMessageQueueRunning(false); }

private:
    realtime::RoomClient& m_client;
};

// Serializes through the record's own Write, so the values have the order and types a copy
// expects. Pass the sync of the body whose view will send them, since Write takes that body's
// settings.
realtime::ValueArray RecordValues(const PlayerStateRecord& record, const hv_PlayerNetwork& sync) {
    realtime::NetworkStream stream = realtime::NetworkStream::ForWriting();
    record.Write(stream, sync.positionSettings, sync.rotationSettings);
    return stream.TakeValues();
}

// Moves the owner's body (client `owner`'s world) by `velocity` for `seconds`, checking every frame that each
// copy stays within the smoother's bound of the position it was last sent.
void Walk(Players& p, size_t owner, Vector3 velocity, double seconds, float& worstLag) {
    hv_PlayerNetwork* body = p.Body(owner, owner);
    // Cut down to whole frames, so a walk can end up to one frame short of `seconds`.
    const int frames = static_cast<int>(seconds / p.m.net.dt());
    for (int f = 0; f < frames; ++f) {
        // Velocity, state and position are set together each frame, so the reported movement
        // agrees with the real one. A zero velocity leaves the body in place and turns its state
        // to Idle.
        p.m.net.With(owner, [&] {
            body->Input.Velocity = velocity;
            body->Input.State = velocity.sqrMagnitude() > 0.0f ? PlayerState::Walking : PlayerState::Idle;
            body->transform().setPosition(body->transform().position() + velocity * p.m.net.dt());
        });
        p.m.net.Step(1);
        for (size_t at = 0; at < p.m.net.clientCount(); ++at) {
            if (at == owner) continue;
            hv_PlayerNetwork* copy = p.Body(at, owner);
            // Before its first record a copy has no network position to be measured against.
            if (!copy->positionSmoother().hasReceived()) continue;
            // Measured against the position last received, not against where the owner is now, so
            // latency and lost records do not count as lag of the smoother.
            const float lag =
                    Vector3::Distance(copy->transform().localPosition(), copy->positionSmoother().networkPosition());
            // Keeps the largest lag across calls: the caller hands the same variable to several
            // walks and has to start it at zero.
            worstLag = std::max(worstLag, lag);
        }
    }
}

}  // namespace

// Plays the same walk over a perfect link and over a bad one. During the walk only the distance to
// the last received position is bounded; agreement with the owner is checked after the body has
// stood still.
TEST(PlayerNetwork, CopiesConvergeToTheOwnersPoseWithinTheSmoothersBound) {
    struct Case {
        const char* name;
        realtime::LoopbackConditions conditions;
    };
    realtime::LoopbackConditions bad;
    // The fixed seed keeps the pattern of loss and jitter the same from run to run.
    bad.seed = 7;
    bad.latencySeconds = 0.03;
    bad.jitterSeconds = 0.15;
    bad.lossProbability = 0.2;
    for (const Case& c : {Case{"clean", {}}, Case{"20% loss, 150 ms jitter", bad}}) {
        SCOPED_TRACE(c.name);
        Players p(PlayerSetup(3, c.conditions));
        ASSERT_TRUE(p.Start());
        for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(p.Spawn(i));
        ASSERT_TRUE(p.EveryoneSeesEveryone(3));
        hv_PlayerNetwork* owner = p.Body(0, 0);
        const float bound = owner->positionSettings.teleportDistance;
        ASSERT_GT(bound, 0.0f);

        float worstLag = 0.0f;
        // The speed is the root of 4.5² + 1.5², about 4.7 units per second, so three seconds carry
        // the body some 14 units.
        Walk(p, 0, Vector3(4.5f, 0, 1.5f), 3.0, worstLag);
        // The turn is made once, and the two seconds of standing still that follow give the copies
        // time to settle on both the last position and the new heading.
        p.m.net.With(0, [&] { owner->transform().setRotation(Quaternion::Euler(0, 90, 0)); });
        Walk(p, 0, Vector3::zero(), 2.0, worstLag);
        // One frame of movement at 4.5 units per second is allowed on top of the teleport
        // distance.
        EXPECT_LE(worstLag, bound + 4.5f * p.m.net.dt());
        for (size_t at : {1u, 2u}) {
            hv_PlayerNetwork* copy = p.Body(at, 0);
            EXPECT_TRUE(copy->receivedNetworkUpdate());
            EXPECT_LT(Vector3::Distance(copy->transform().position(), owner->transform().position()), 0.05f) << at;
            EXPECT_LT(Quaternion::Angle(copy->transform().rotation(), owner->transform().rotation()), 1.0f) << at;
            // Loss and jitter may delay or drop records, but must not make one that arrives look
            // invalid.
            EXPECT_EQ(copy->stats().recordsRejected, 0u);
            EXPECT_GT(copy->stats().recordsApplied, 10u);
        }
    }
}

// Client 2 is absent while the two bodies spawn and the first one moves, so what it shows can come
// only from the room and from what the owners send after it has joined.
TEST(PlayerNetwork, ALateJoinerSeesTheBodiesWhereTheyStandAndTheirWeaponBlock) {
    Players p;
    const realtime::RoomOptions options = matchtest::MatchRoom("FFA", 600, 50);
    // The room is set up step by step here, because client 2 must stay out of it until later.
    ASSERT_TRUE(p.m.net.CreateRoom(0, "arena", options) && p.m.LoadOn(0));
    ASSERT_TRUE(p.m.JoinAndLoad(1));
    // As the lobby does: nothing is delivered between the join and the map's load.
    PauseOnJoin pause(p.m.net.roomClient(2));
    ASSERT_TRUE(p.Spawn(0) && p.Spawn(1));
    ASSERT_TRUE(p.m.net.RunUntil([&] { return p.Body(1, 0) && p.Body(0, 1); }));
    hv_PlayerNetwork* owner = p.Body(0, 0);
    p.m.net.With(0, [&] {
        owner->transform().setPosition(Vector3(6, 0, -4));
        owner->SetWeaponBlocked(true);
    });
    // The call that sets the block has gone out by the time client 2 joins, so the newcomer cannot
    // have received that one.
    p.m.net.StepSeconds(0.5);

    ASSERT_TRUE(p.m.JoinAndLoad(2));
    ASSERT_TRUE(p.m.net.RunUntil([&] { return p.Body(2, 0) && p.Body(2, 1); }));
    hv_PlayerNetwork* copy = p.Body(2, 0);
    // The owner's controller settles the body on the floor below where it was put.
    const auto ownerPosition = [&] {
        Vector3 at;
        p.m.net.With(0, [&] { at = owner->transform().position(); });
        return at;
    };
    ASSERT_TRUE(p.m.net.RunUntil(
            [&] { return Vector3::Distance(copy->transform().position(), ownerPosition()) < 0.05f; }, 3.0));
    // Height is left out of these two checks, since the body drops to the floor after it is
    // placed; x and z keep the values that were set.
    EXPECT_NEAR(copy->transform().position().x, 6.0f, 0.05f);
    EXPECT_NEAR(copy->transform().position().z, -4.0f, 0.05f);
    EXPECT_EQ(copy->gameObject().tag(), "Remote");
    EXPECT_EQ(copy->gameObject().name(), "Player1");
    // The block is not buffered: the owner tells the newcomer when it arrives.
    EXPECT_TRUE(p.m.net.RunUntil([&] { return copy->isWeaponBlocked; }, 2.0));
    // A blocked weapon hides every model, including the one for the weapon still held.
    for (const auto& model : copy->NetworkGuns) EXPECT_FALSE(model->gameObject().activeSelf());
}

// Each case spoils one part of an otherwise valid record, so the reason that gets counted can come
// only from that part. Both copies must refuse the record and then accept a valid one.
TEST(PlayerNetwork, RefusesAndCountsStateRecordsWithInvalidValues) {
    Players p;
    ASSERT_TRUE(p.Start());
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(p.Spawn(i));
    ASSERT_TRUE(p.EveryoneSeesEveryone(3));
    hv_PlayerNetwork* owner = p.Body(0, 0);
    RecordForger* forger = nullptr;
    p.m.net.With(0, [&] {
        forger = &owner->gameObject().AddComponent<RecordForger>();
        // Dropping the real sync from the view leaves the forger as its only source of records.
        // Otherwise the owner's valid records would go on raising recordsApplied and hide the
        // result.
        owner->networkView()->ClearObserved();
        owner->networkView()->AddObserved(*forger);
    });
    // The base that each case copies. Fields not set here keep the record's defaults, and the
    // record as a whole has to be acceptable, because each round ends by waiting for it to be
    // applied.
    PlayerStateRecord valid;
    valid.position = Vector3(2, 0, 3);
    valid.weaponID = 0;

    struct Case {
        const char* name;
        // Each case sets either this or spoilValues. This one changes a field before
        // serialization; spoilValues edits the finished array, for faults that a typed record
        // cannot express.
        std::function<void(PlayerStateRecord&)> spoil;
        std::function<void(realtime::ValueArray&)> spoilValues;
        SyncRejection reason;
    };
    // The expected reasons keep the kinds of fault apart. A NaN or infinite number is NotFinite, a
    // finite one beyond the limits (a speed of 500, a position of 1e7) is OutOfRange, an enum cast
    // from 42 or 7 is UnknownEnum, and a wrong number or type of values is Malformed.
    const std::vector<Case> cases = {
            {"NaN position", [](PlayerStateRecord& r) { r.position.x = NaN; }, nullptr, SyncRejection::NotFinite},
            {"infinite velocity", [](PlayerStateRecord& r) { r.velocity.y = -Inf; }, nullptr, SyncRejection::NotFinite},
            {"NaN head rotation", [](PlayerStateRecord& r) { r.headRotation.w = NaN; }, nullptr,
             SyncRejection::NotFinite},
            {"far position", [](PlayerStateRecord& r) { r.position.z = 1e7f; }, nullptr, SyncRejection::OutOfRange},
            {"huge speed", [](PlayerStateRecord& r) { r.velocity = Vector3(500, 0, 0); }, nullptr,
             SyncRejection::OutOfRange},
            {"zero rotation", [](PlayerStateRecord& r) { r.rotation = Quaternion(0, 0, 0, 0); }, nullptr,
             SyncRejection::OutOfRange},
            {"weapon beyond the table", [](PlayerStateRecord& r) { r.weaponID = 999; }, nullptr,
             SyncRejection::OutOfRange},
            {"unknown body state", [](PlayerStateRecord& r) { r.state = static_cast<PlayerState>(42); }, nullptr,
             SyncRejection::UnknownEnum},
            {"unknown weapon state", [](PlayerStateRecord& r) { r.fpState = static_cast<PlayerFPState>(7); }, nullptr,
             SyncRejection::UnknownEnum},
            {"value missing", nullptr, [](realtime::ValueArray& v) { v.pop_back(); }, SyncRejection::Malformed},
            {"value of another type", nullptr,
             [](realtime::ValueArray& v) { v.front() = realtime::Value(std::string("here")); },
             SyncRejection::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerStateRecord bad = valid;
        if (c.spoil) c.spoil(bad);
        realtime::ValueArray values = RecordValues(bad, *owner);
        if (c.spoilValues) c.spoilValues(values);
        for (size_t at : {1u, 2u}) {
            hv_PlayerNetwork* copy = p.Body(at, 0);
            // The counters run on through the cases, and three cases share NotFinite, so each
            // round compares with a snapshot instead of with zero.
            const PlayerSyncStats before = copy->stats();
            forger->values = values;
            // Greater than, not exactly one more: the forger repeats the record at each send, so
            // several refusals may be counted before the check sees them.
            ASSERT_TRUE(p.m.net.RunUntil([&] { return copy->stats().rejected(c.reason) > before.rejected(c.reason); },
                                         1.0));
            // Refused means refused whole: no record since the snapshot may have been applied.
            EXPECT_EQ(copy->stats().recordsApplied, before.recordsApplied);
            const Vector3 at_ = copy->transform().position();
            EXPECT_TRUE(std::isfinite(at_.x) && std::isfinite(at_.y) && std::isfinite(at_.z));
            // The valid record has z = 3 and the far one z = 1e7, so a limit of 100 tells clearly
            // which of them the copy followed.
            EXPECT_LT(std::fabs(at_.z), 100.0f);
            EXPECT_NE(copy->CurNetGun, 999);
            // A sound record is taken again right after.
            forger->values = RecordValues(valid, *owner);
            ASSERT_TRUE(p.m.net.RunUntil([&] { return copy->stats().recordsApplied > before.recordsApplied; }, 1.0));
        }
    }
    // Read in client 1's world. Its copy refused each of the eleven cases at least once and
    // repeated sends may add more, hence at least and not equal.
    EXPECT_GE(p.m.net.With(1, [] { return hv_PlayerNetwork::WorldStats().recordsRejected; }), cases.size());
}

// Unlike the records above, each call is sent once, so the refusals can be counted exactly at the
// end.
TEST(PlayerNetwork, RefusesAndCountsCallsWithInvalidValuesOrFromAnotherClient) {
    Players p;
    ASSERT_TRUE(p.Start());
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(p.Spawn(i));
    ASSERT_TRUE(p.EveryoneSeesEveryone(3));
    struct Case {
        const char* name;
        size_t sender;  // client 0 owns the body
        std::function<void(realtime::NetworkView&)> send;
        SyncRejection reason;
    };
    using realtime::RpcTarget;
    // The last two cases carry acceptable values, but client 2 sends them for a body that client 0
    // owns, so the sender is the only ground for refusal.
    const std::vector<Case> cases = {
            {"NaN hit point", 0, [](auto& v) { v.RPC("FireSync", RpcTarget::Others, 1, Vector3(NaN, 0, 0)); },
             SyncRejection::NotFinite},
            {"far hit point", 0, [](auto& v) { v.RPC("FireSync", RpcTarget::Others, 1, Vector3(0, 1e8f, 0)); },
             SyncRejection::OutOfRange},
            {"unknown weapon type", 0, [](auto& v) { v.RPC("FireSync", RpcTarget::Others, 42, Vector3::zero()); },
             SyncRejection::UnknownEnum},
            {"zero throw rotation", 0,
             [](auto& v) {
                 // One argument is spoiled in each of the grenade cases. Here it is a rotation of
                 // length zero, which describes no orientation though all its parts are finite.
                 v.RPC("FireGrenadeRpc", RpcTarget::Others, 1.0f, Vector3::zero(), Quaternion(0, 0, 0, 0),
                       Vector3::zero());
             },
             SyncRejection::OutOfRange},
            {"infinite spin", 0,
             [](auto& v) {
                 v.RPC("FireGrenadeRpc", RpcTarget::Others, 1.0f, Vector3::zero(), Quaternion::identity(),
                       Vector3(Inf, 0, 0));
             },
             SyncRejection::NotFinite},
            {"NaN spread", 0,
             [](auto& v) {
                 // The spread is the first argument; the others are the same harmless values as in
                 // the neighbouring cases.
                 v.RPC("FireGrenadeRpc", RpcTarget::Others, NaN, Vector3::zero(), Quaternion::identity(),
                       Vector3::zero());
             },
             SyncRejection::NotFinite},
            {"block from another client", 2, [](auto& v) { v.RPC("RPCSetWBlocked", RpcTarget::Others, true); },
             SyncRejection::WrongSender},
            {"shot from another client", 2, [](auto& v) { v.RPC("FireSync", RpcTarget::Others, 1, Vector3(0, 0, 5)); },
             SyncRejection::WrongSender},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hv_PlayerNetwork* copy = p.Body(1, 0);
        const uint64_t before = copy->stats().rejected(c.reason);
        hv_PlayerNetwork* from = p.Body(c.sender, 0);
        // The sender uses its own instance of client 0's body. For client 2 that is a copy, whose
        // view it can reach but does not own.
        p.m.net.With(c.sender, [&] { c.send(*from->networkView()); });
        ASSERT_TRUE(p.m.net.RunUntil([&] { return copy->stats().rejected(c.reason) > before; }, 1.0));
        // The block call from client 2 carries true, so accepting it would show here.
        EXPECT_FALSE(copy->isWeaponBlocked);
    }
    // Eight calls sent once each give exactly eight refusals: none was counted twice or passed
    // over.
    EXPECT_EQ(p.Body(1, 0)->stats().callsRejected, cases.size());
}

TEST(PlayerNetwork, CopiesShowTheStreamedWeaponPlayItsShotsAndFollowTheBlock) {
    Players p;
    ASSERT_TRUE(p.Start());
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(p.Spawn(i));
    ASSERT_TRUE(p.EveryoneSeesEveryone(2));
    hv_PlayerNetwork* owner = p.Body(0, 0);
    const int held = p.m.net.With(0, [&] { return owner->gunManager->GetCurrentGunID(); });
    // A negative ID stands for no weapon, as the last step of this test uses it, and the checks
    // that follow need one in the hand.
    ASSERT_GE(held, 0);
    hv_PlayerNetwork* copy = p.Body(1, 0);
    ASSERT_TRUE(p.m.net.RunUntil([&] { return copy->CurrenGun() && copy->CurrenGun()->GetWeaponID() == held; }));
    for (const auto& model : copy->NetworkGuns)
        EXPECT_EQ(model->gameObject().activeSelf(), model->GetWeaponID() == held) << model->gameObject().name();
    // Free-for-all: every copy is an enemy, solid, though both sides read "All".
    EXPECT_TRUE(copy->gameObject().GetComponent<engine::Collider>()->enabled());
    EXPECT_FALSE(copy->SendInfo);

    // The shot is reported straight to the sync component, so no gun has to fire and no ammunition
    // matters.
    p.m.net.With(0, [&] { owner->GetComponent<ShotNetworkSync>()->IsFire(GunType::Machinegun, Vector3(0, 1, 20)); });
    engine::Animator* animator = copy->m_PlayerAnimation->m_animator.get();
    // The animation state is polled in client 1's world, where the copy's animator lives;
    // RifleFire on layer 1 shows that the shot was played there.
    ASSERT_TRUE(p.m.net.RunUntil(
            [&] {
                return p.m.net.With(1, [&] { return animator->GetCurrentAnimatorStateInfo(1).IsName("RifleFire"); });
            },
            1.0));

    // Grenades travel as throws, never as shots.
    p.m.net.With(0, [&] { owner->GetComponent<ShotNetworkSync>()->IsFire(GunType::Grenade, Vector3(0, 1, 20)); });
    // The warning in client 1's log is the visible trace that the grenade arrived as a shot and
    // was turned down.
    EXPECT_TRUE(p.m.net.RunUntil(
            [&] {
                return p.m.net.client(1).logHistory().Contains("Not defined weapon type to sync bullets.",
                                                               engine::LogLevel::Warning);
            },
            1.0));

    p.m.net.With(0, [&] { owner->SetWeaponBlocked(true); });
    ASSERT_TRUE(p.m.net.RunUntil([&] { return copy->isWeaponBlocked; }, 1.0));
    for (const auto& model : copy->NetworkGuns) EXPECT_FALSE(model->gameObject().activeSelf());
    // While the block lasts the animator is told -1, and lifting it must bring back the type of
    // the weapon still held.
    EXPECT_EQ(p.m.net.With(1, [&] { return animator->GetInteger("GunType"); }), -1);

    p.m.net.With(0, [&] { owner->SetWeaponBlocked(false); });
    ASSERT_TRUE(p.m.net.RunUntil([&] { return !copy->isWeaponBlocked; }, 1.0));
    // Two more frames let the copy show its model again after the flag has changed.
    p.m.net.Step(2);
    ASSERT_NE(copy->CurrenGun(), nullptr);
    EXPECT_TRUE(copy->CurrenGun()->gameObject().activeSelf());
    EXPECT_EQ(p.m.net.With(1, [&] { return animator->GetInteger("GunType"); }),
              static_cast<int>(GetGameData()->GetWeapon(held).Type));

    // The owner puts its weapon away (no weapon held): no model shows and none plays later shots.
    p.m.net.With(1, [&] {
        // Set on the copy itself and checked without stepping the network, before another record
        // from the owner could name the held weapon again.
        copy->CurNetGun = -1;
        copy->CurrentTPVGun(false);
    });
    EXPECT_EQ(copy->CurrenGun(), nullptr);
    for (const auto& model : copy->NetworkGuns) EXPECT_FALSE(model->gameObject().activeSelf());
}

// Everything is observed in client 0's world: client 1 is first its mate and later its enemy,
// client 2 an enemy throughout.
TEST(PlayerNetwork, TeamMatesArePassableOnlyWhileTheyAreMatesAndForEveryLocalBody) {
    Players p;
    ASSERT_TRUE(p.Start("TDM"));
    ASSERT_TRUE(p.Spawn(0, Team::Team1) && p.Spawn(1, Team::Team1) && p.Spawn(2, Team::Team2));
    ASSERT_TRUE(p.EveryoneSeesEveryone(3));
    hv_PlayerNetwork* mate = p.Body(0, 1);
    hv_PlayerNetwork* enemy = p.Body(0, 2);
    auto* mateHealth = mate->gameObject().GetComponent<hv_PlayerHealthManager>();
    ASSERT_NE(mateHealth, nullptr);
    engine::Collider* hitBox = nullptr;
    // The last collider tagged BodyPart is kept and stands for the rest of the mate's hit boxes.
    for (engine::Collider* collider : mate->gameObject().GetComponentsInChildren<engine::Collider>(true))
        if (collider->gameObject().tag() == "BodyPart") hitBox = collider;
    ASSERT_NE(hitBox, nullptr);
    // Looks the body up at each call, because the respawn below replaces it together with its
    // capsule.
    auto localCapsule = [&] { return p.Body(0, 0)->gameObject().GetComponent<engine::Collider>(); };
    // Asks about the pair of local capsule and hit box. The mate's own capsule is switched off
    // instead, which solid() covers.
    auto ignored = [&] {
        return p.m.net.With(0, [&] { return engine::Physics::GetIgnoreCollision(*localCapsule(), *hitBox); });
    };
    auto solid = [](hv_PlayerNetwork* body) { return body->gameObject().GetComponent<engine::Collider>()->enabled(); };

    ASSERT_TRUE(p.m.net.RunUntil([&] { return mate->isFriend && !solid(mate) && ignored(); }, 2.0));
    // The health manager is found on the next slow pass.
    p.m.net.StepSeconds(1.0);
    EXPECT_FALSE(mateHealth->DamageEnabled);  // no friendly fire in this room
    EXPECT_TRUE(solid(enemy));
    EXPECT_FALSE(enemy->isFriend);

    // The local player respawns: the new capsule passes through the mate's hit boxes as well.
    ASSERT_TRUE(p.Spawn(0, Team::Team1));
    // The old body may still be found while it is being destroyed, so it is passed over until the
    // new one stands in its place.
    ASSERT_TRUE(p.m.net.RunUntil([&] { return p.Body(0, 0) && !p.Body(0, 0)->isDestroying(); }));
    EXPECT_TRUE(p.m.net.RunUntil([&] { return ignored(); }, 1.0));

    // The mate changes side without respawning: solid again, and its hit boxes count.
    p.m.net.With(1, [] { hv_Extensions::SetPlayerTeam(realtime::Network::localPlayer(), Team::Team2); });
    ASSERT_TRUE(p.m.net.RunUntil([&] { return !mate->isFriend; }, 2.0));
    // One more frame lets the capsule, the ignored pairs and the damage flag follow the change of
    // isFriend.
    p.m.net.Step(1);
    EXPECT_TRUE(solid(mate));
    EXPECT_FALSE(ignored());
    EXPECT_TRUE(mateHealth->DamageEnabled);
}

TEST(PlayerNetwork, ADeadCopyStopsFollowingAndAGoneBodyAnimationIsSkipped) {
    Players p;
    ASSERT_TRUE(p.Start());
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(p.Spawn(i));
    ASSERT_TRUE(p.EveryoneSeesEveryone(2));
    hv_PlayerNetwork* owner = p.Body(0, 0);
    hv_PlayerNetwork* copy = p.Body(1, 0);
    auto* health = copy->gameObject().GetComponent<hv_PlayerHealthManager>();
    ASSERT_NE(health, nullptr);
    p.m.net.StepSeconds(1.2);  // the next slow pass finds the health manager

    // The ragdoll takes the body animation away before the owner removes the body.
    p.m.net.With(1, [&] { engine::Destroy(*copy->m_PlayerAnimation); });
    p.m.net.Step(1);
    // The copy's reference reads null once the component is destroyed, so the shot below arrives
    // with no animation to play it on. No check follows that shot: getting past it without a crash
    // is the result.
    EXPECT_EQ(copy->m_PlayerAnimation.get(), nullptr);
    p.m.net.With(0, [&] { owner->GetComponent<ShotNetworkSync>()->IsFire(GunType::Machinegun, Vector3(0, 1, 20)); });
    p.m.net.StepSeconds(0.3);

    // Set on the copy alone. The owner is still alive and moves to (5, 0, 5), so records of a new
    // position keep coming while the copy has to stay where it lies.
    health->dead = true;
    const Vector3 lying = copy->transform().position();
    p.m.net.With(0, [&] { owner->transform().setPosition(Vector3(5, 0, 5)); });
    p.m.net.StepSeconds(1.0);
    EXPECT_TRUE(copy->stats().recordsApplied > 0);
    // Compared exactly, because even one small smoothing step after death would be wrong.
    EXPECT_EQ(copy->transform().position(), lying);
}

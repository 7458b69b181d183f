// Capture the flag with three clients and a late joiner: flags taken, dropped by a dying carrier, sent home by
// a team mate or by the clock, captured, and a round won by captures; every client (the late joiner included)
// agrees on where each flag is and who carries it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIBuilder.h"
#include "engine/ui/UIQuery.h"
#include "game/match/CaptureOfFlag.h"
#include "game/match/FlagPoint.h"
#include "tests/game/player/PlayerBodyRig.h"
#include "tests/game/player/PlayerFixture.h"

using namespace game;
using bodytest::BodyMatch;
using engine::Vector3;

namespace {

constexpr size_t Red = 0;    // Team1
constexpr size_t Blue = 1;   // Team2
constexpr size_t Blue2 = 2;  // Team2
constexpr size_t Late = 3;   // joins during the round

/// What one client holds of one flag.
struct FlagSeen {
    bool carried = false;
    int32_t carrierActor = 0;  // 0 without a carrier
    bool home = true;
    Vector3 position;
};

class Ctf {
public:
    Ctf() : m(4) {}
    BodyMatch m;

    hv_FlagPoint* Flag(size_t c, Team team) {
        return m.net.With(c, [&]() -> hv_FlagPoint* {
            auto* rules = hv_CaptureOfFlag::Instance();
            return rules ? rules->GetFlag(team) : nullptr;
        });
    }
    FlagSeen Seen(size_t c, Team team) {
        return m.net.With(c, [&] {
            FlagSeen seen;
            hv_FlagPoint* flag = Flag(c, team);
            if (!flag) return seen;
            engine::Transform* carrier = flag->Carrier();
            seen.carried = flag->isCarried() && carrier;
            if (carrier)
                if (auto* view = hv_NetworkHelper::GetNetworkView(carrier->gameObject()))
                    seen.carrierActor = view->ownerActorNumber();
            seen.home = flag->IsHome();
            seen.position = flag->transform().position();
            return seen;
        });
    }
    std::vector<size_t> InRoom() {
        std::vector<size_t> in;
        for (size_t c = 0; c < m.net.clientCount(); ++c)
            if (m.net.roomClient(c).inRoom() && Flag(c, Team::Team1)) in.push_back(c);
        return in;
    }
    int32_t Actor(size_t c) { return m.net.roomClient(c).localPlayer().actorNumber; }
    /// Every client in the room sees the flag carried by `carrier` (or, for npos, not carried) and at home or not.
    bool AllSee(Team team, size_t carrier, bool home) {
        for (size_t c : InRoom()) {
            const FlagSeen s = Seen(c, team);
            const int32_t expected = carrier == std::string::npos ? 0 : Actor(carrier);
            if (s.carrierActor != expected || s.carried != (expected != 0) || s.home != home) return false;
        }
        return true;
    }
    bool WaitAllSee(Team team, size_t carrier, bool home, double seconds = 3.0) {
        return m.net.RunUntil([&] { return AllSee(team, carrier, home); }, seconds);
    }
    /// Client i's own body steps to `position`.
    void MoveTo(size_t i, const Vector3& position) {
        m.net.With(i, [&] {
            game::hv_PlayerHealthManager* h = m.Health(i, i);
            if (!h) return;
            h->transform().root().setPosition(position);
        });
        m.net.Step(3);
    }
    /// Beside the flag's home point, inside its touch volume.
    Vector3 Home(Team team) { return Flag(InRoom().front(), team)->HomePosition() + Vector3(0.5f, 0.0f, 0.0f); }
    int TeamScore(size_t c, Team team) {
        return m.net.With(c, [&] { return hv_Extensions::GetRoomScore(realtime::Network::room(), team); });
    }
    /// Red takes the blue flag and brings it to its own flag at home.
    bool Capture() {
        MoveTo(Red, Home(Team::Team2));
        if (!WaitAllSee(Team::Team2, Red, false)) return false;
        MoveTo(Red, Home(Team::Team1));
        return WaitAllSee(Team::Team2, std::string::npos, true);
    }
    bool Start() {
        if (!m.Start("CTF", 3)) return false;
        if (!m.Spawn(Red, Team::Team1) || !m.Spawn(Blue, Team::Team2) || !m.Spawn(Blue2, Team::Team2)) return false;
        // Both sides filled: the match leaves its wait and spawns everyone again when it starts.
        return m.net.RunUntil(
                [&] {
                    for (size_t c = 0; c < 3; ++c) {
                        auto* timer = m.net.With(c, [] { return hv_MatchTimeManager::Instance(); });
                        if (!timer->Initialized || m.gm(c)->GameMatchState != MatchState::Playing) return false;
                        for (size_t owner = 0; owner < 3; ++owner)
                            if (!m.Health(c, owner) || m.Health(c, owner)->dead) return false;
                    }
                    return true;
                },
                8.0);
    }
};

}  // namespace

TEST(CaptureTheFlag, FullRoundAgreesOnEveryClientAndTheLateJoiner) {
    Ctf g;
    ASSERT_TRUE(g.Start());
    const Vector3 away(0.0f, 0.0f, 6.0f);
    g.MoveTo(Red, away);

    // Take: Red walks into the blue flag.
    g.MoveTo(Red, g.Home(Team::Team2));
    ASSERT_TRUE(g.WaitAllSee(Team::Team2, Red, false));
    EXPECT_TRUE(g.m.FeedShows(Red, "Obtained at the"));

    // A late joiner replays the pick-up.
    ASSERT_TRUE(g.m.JoinLate(Late));
    ASSERT_TRUE(g.WaitAllSee(Team::Team2, Red, false));

    // Drop: the carrier dies; the master leaves the flag where he was.
    const Vector3 dropAt = g.Seen(Red, Team::Team2).position;
    g.m.net.With(Red, [&] { g.m.Health(Red, Red)->Suicide(); });
    ASSERT_TRUE(g.WaitAllSee(Team::Team2, std::string::npos, false));
    for (size_t c : g.InRoom()) {
        EXPECT_LT(Vector3::Distance(g.Seen(c, Team::Team2).position, dropAt), 0.5f) << c;
        EXPECT_EQ(g.Flag(c, Team::Team2)->State, FlagState::Dropped) << c;
    }

    // Return: a blue player touches his dropped flag.
    g.MoveTo(Blue, g.Seen(Blue, Team::Team2).position);
    ASSERT_TRUE(g.WaitAllSee(Team::Team2, std::string::npos, true));

    // Capture three times: one team point each, the capturer's score, and the round is won by captures.
    g.m.net.StepSeconds(5.5);
    ASSERT_TRUE(g.m.Spawn(Red, Team::Team1));
    const int32_t scoreBefore = g.m.Score(Red, Red);
    for (int capture = 1; capture <= 3; ++capture) {
        SCOPED_TRACE(capture);
        ASSERT_TRUE(g.Capture());
        ASSERT_TRUE(g.m.net.RunUntil(
                [&] {
                    for (size_t c : g.InRoom())
                        if (g.TeamScore(c, Team::Team1) != capture) return false;
                    return true;
                },
                3.0));
        g.MoveTo(Red, away);
    }
    EXPECT_EQ(g.m.Score(Blue, Red), scoreBefore + 3 * 500);
    ASSERT_TRUE(g.m.net.RunUntil(
            [&] {
                for (size_t c : g.InRoom())
                    if (!g.m.net.With(c, [] { return hv_MatchTimeManager::Instance()->isFinish; })) return false;
                return true;
            },
            3.0));
    for (size_t c : g.InRoom()) {
        EXPECT_EQ(g.m.net.With(c, [] { return hv_CaptureOfFlag::Instance()->GetWinnerTeam(); }), Team::Team1) << c;
        EXPECT_EQ(g.TeamScore(c, Team::Team2), 0) << c;
    }
}

namespace {

struct ReturnWhileCarriedCase {
    const char* name;
    /// Happens while Blue carries the red flag; returns the clients that stay in the room.
    std::function<std::vector<size_t>(Ctf&)> act;
    bool flagGoesHome;
};

}  // namespace

// A flag sent home while it is carried is no longer carried anywhere; a master switch never sends a carried
// flag home; the old carrier scores nothing with it; a late joiner sees the same.
TEST(CaptureTheFlag, FlagReturnedWhileCarriedKeepsOneStateEverywhere) {
    const ReturnWhileCarriedCase cases[] = {
            {"the master sends it home",
             [](Ctf& g) {
                 g.m.net.With(Red, [&] { g.Flag(Red, Team::Team1)->ReturnFlag(); });
                 return std::vector<size_t>{Red, Blue, Blue2};
             },
             true},
            {"the master leaves",
             [](Ctf& g) {
                 g.m.net.Disconnect(Red);
                 g.m.net.RunUntil([&] { return g.m.net.roomClient(Blue).isMasterClient(); }, 5.0);
                 return std::vector<size_t>{Blue, Blue2};
             },
             false},
    };
    for (const ReturnWhileCarriedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ctf g;
        ASSERT_TRUE(g.Start());
        g.MoveTo(Blue, g.Home(Team::Team1));
        ASSERT_TRUE(g.WaitAllSee(Team::Team1, Blue, false));
        const std::vector<size_t> rest = c.act(g);
        g.m.net.StepSeconds(1.0);
        ASSERT_TRUE(g.m.JoinLate(Late));
        g.m.net.StepSeconds(0.5);
        EXPECT_TRUE(g.AllSee(Team::Team1, c.flagGoesHome ? std::string::npos : Blue, c.flagGoesHome));
        // The (old) carrier walks to his own flag at home.
        g.MoveTo(Blue, g.Home(Team::Team2));
        g.m.net.StepSeconds(1.0);
        const int expected = c.flagGoesHome ? 0 : 1;
        for (size_t v : rest) EXPECT_EQ(g.TeamScore(v, Team::Team2), expected) << v;
        EXPECT_EQ(g.TeamScore(Late, Team::Team2), expected);
        EXPECT_TRUE(g.AllSee(Team::Team1, std::string::npos, true));
    }
}

// Only the carrier's own client scores with a flag: a capture call from anyone else changes nothing.
TEST(CaptureTheFlag, CaptureFromAnotherThanTheCarrierIsIgnored) {
    Ctf g;
    ASSERT_TRUE(g.Start());
    g.MoveTo(Blue, g.Home(Team::Team1));
    ASSERT_TRUE(g.WaitAllSee(Team::Team1, Blue, false));
    g.m.net.With(Blue2, [&] {
        realtime::NetworkView* view = g.Flag(Blue2, Team::Team1)->networkView();
        view->RPC("OnChangeFlagState", realtime::RpcTarget::AllBuffered, static_cast<int32_t>(FlagState::Captured));
    });
    g.m.net.StepSeconds(1.0);
    EXPECT_TRUE(g.AllSee(Team::Team1, Blue, false));
    for (size_t v = 0; v < 3; ++v) EXPECT_EQ(g.TeamScore(v, Team::Team2), 0) << v;
}

// A round that ends while a flag is carried or lies dropped starts the next one with both flags at home.
TEST(CaptureTheFlag, FlagsResetBetweenRounds) {
    Ctf g;
    ASSERT_TRUE(g.Start());
    g.MoveTo(Blue, g.Home(Team::Team1));
    g.MoveTo(Red, g.Home(Team::Team2));
    ASSERT_TRUE(g.WaitAllSee(Team::Team1, Blue, false));
    ASSERT_TRUE(g.WaitAllSee(Team::Team2, Red, false));
    g.m.net.With(Blue, [&] { g.m.Health(Blue, Blue)->Suicide(); });
    ASSERT_TRUE(g.WaitAllSee(Team::Team1, std::string::npos, false));

    g.m.net.With(Red, [] {
        (void)realtime::Network::client().SetRoomProperties({{"rTs1", realtime::Value(int32_t(3))}});
    });
    ASSERT_TRUE(g.m.net.RunUntil(
            [&] {
                for (size_t c = 0; c < 3; ++c)
                    if (!g.m.net.With(c, [] { return hv_MatchTimeManager::Instance()->isFinish; })) return false;
                return true;
            },
            3.0));
    ASSERT_TRUE(g.m.net.RunUntil(
            [&] {
                for (size_t c = 0; c < 3; ++c)
                    if (g.m.net.With(c, [] { return hv_MatchTimeManager::Instance()->isFinish; })) return false;
                return true;
            },
            15.0));
    for (Team team : {Team::Team1, Team::Team2}) {
        EXPECT_TRUE(g.AllSee(team, std::string::npos, true)) << ToString(team);
        for (size_t c = 0; c < 3; ++c) EXPECT_EQ(g.Flag(c, team)->State, FlagState::InHome) << c;
    }
}

// A dropped flag nobody touches is back home its map's return time (20 s in the Arena) later, on every client.
TEST(CaptureTheFlag, DroppedFlagGoesHomeAfterItsReturnTime) {
    Ctf g;
    ASSERT_TRUE(g.Start());
    EXPECT_EQ(g.Flag(Blue, Team::Team1)->ReturnTime, 20.0f);
    g.MoveTo(Blue, g.Home(Team::Team1));
    ASSERT_TRUE(g.WaitAllSee(Team::Team1, Blue, false));
    g.MoveTo(Blue, Vector3(0.0f, 0.0f, 0.0f));
    g.m.net.With(Blue, [&] { g.m.Health(Blue, Blue)->Suicide(); });
    ASSERT_TRUE(g.WaitAllSee(Team::Team1, std::string::npos, false));
    g.m.net.StepSeconds(19.0);
    EXPECT_TRUE(g.AllSee(Team::Team1, std::string::npos, false));
    EXPECT_TRUE(g.WaitAllSee(Team::Team1, std::string::npos, true, 2.0));
}

// The master who dropped a flag leaves (and the room forgets its buffered calls): a later joiner still sees
// the flag lying where everyone else sees it.
TEST(CaptureTheFlag, LateJoinerSeesADroppedFlagAfterTheMasterWhoDroppedItLeft) {
    Ctf g;
    ASSERT_TRUE(g.Start());
    g.MoveTo(Blue, g.Home(Team::Team1));
    ASSERT_TRUE(g.WaitAllSee(Team::Team1, Blue, false));
    g.MoveTo(Blue, Vector3(0.0f, 0.0f, 0.0f));
    g.m.net.With(Blue, [&] { g.m.Health(Blue, Blue)->Suicide(); });
    ASSERT_TRUE(g.WaitAllSee(Team::Team1, std::string::npos, false));
    const Vector3 lying = g.Seen(Blue, Team::Team1).position;
    g.m.net.Disconnect(Red);
    ASSERT_TRUE(g.m.net.RunUntil([&] { return g.m.net.roomClient(Blue).isMasterClient(); }, 5.0));
    g.m.net.StepSeconds(0.5);
    ASSERT_TRUE(g.m.JoinLate(Late));
    g.m.net.StepSeconds(0.5);
    EXPECT_TRUE(g.AllSee(Team::Team1, std::string::npos, false));
    EXPECT_LT(Vector3::Distance(g.Seen(Late, Team::Team1).position, lying), 0.01f);
    EXPECT_EQ(g.Flag(Late, Team::Team1)->State, FlagState::Dropped);
}

// With the full player template the carried flag rides on the body's carry point, on the owner and the copies.
TEST(CaptureTheFlag, CarriedFlagFollowsTheFullPlayersCarryPoint) {
    playertest::Players p(playertest::PlayerSetup(2));
    ASSERT_TRUE(p.Start("CTF"));
    ASSERT_TRUE(p.Spawn(0, Team::Team1));
    ASSERT_TRUE(p.Spawn(1, Team::Team2));
    // The wait for both sides ends and the match spawns both again.
    ASSERT_TRUE(p.m.net.RunUntil([&] { return p.m.AllInState(MatchState::Playing); }, 8.0));
    p.m.net.StepSeconds(3.5);
    ASSERT_TRUE(p.EveryoneSeesEveryone(2));
    const auto flag = [&](size_t c) {
        return p.m.net.With(c, [] { return hv_CaptureOfFlag::Instance()->GetFlag(Team::Team2); });
    };
    const Vector3 base = p.m.net.With(0, [&] { return flag(0)->HomePosition(); });
    p.m.net.With(0, [&] { p.Root(0, 0).setPosition(base + Vector3(0.5f, 0.1f, 0.0f)); });
    ASSERT_TRUE(p.m.net.RunUntil([&] { return flag(0)->isCarried() && flag(1)->isCarried(); }, 3.0));
    p.m.net.StepSeconds(1.0);
    for (size_t c = 0; c < 2; ++c) {
        const Vector3 carry = p.m.net.With(
                c, [&] { return p.Body(c, 0)->GetComponent<hv_PlayerSettings>()->FlagPosition->position(); });
        EXPECT_LT(Vector3::Distance(p.m.net.With(c, [&] { return flag(c)->transform().position(); }), carry), 0.01f)
                << c;
    }
}

// Two players of one side step into the enemy flag in the same frame: every client gives it to the same one.
TEST(CaptureTheFlag, CrossingPickUpsGiveTheFlagToOnePlayerEverywhere) {
    Ctf g;
    ASSERT_TRUE(g.Start());
    ASSERT_TRUE(g.m.Spawn(Blue2, Team::Team1));
    for (size_t i : {Red, Blue2})
        g.m.net.With(i, [&] { g.m.Health(i, i)->transform().root().setPosition(g.Home(Team::Team2)); });
    g.m.net.StepSeconds(1.0);
    const FlagSeen first = g.Seen(Red, Team::Team2);
    ASSERT_TRUE(first.carried);
    EXPECT_TRUE(first.carrierActor == g.Actor(Red) || first.carrierActor == g.Actor(Blue2));
    EXPECT_TRUE(g.AllSee(Team::Team2, first.carrierActor == g.Actor(Red) ? Red : Blue2, false));
}

// Each flag's icon is an image of the interface, placed where the flag shows on screen and hidden with it.
TEST(CaptureTheFlag, FlagIconsFollowTheFlagsOnScreen) {
    Ctf g;
    ASSERT_TRUE(g.Start());
    // Red's view, from beside its own flag, looks at the blue flag: its own flag is behind it.
    g.m.net.With(Red, [&] {
        const Vector3 red = g.Flag(Red, Team::Team1)->HomePosition();
        const Vector3 blue = g.Flag(Red, Team::Team2)->HomePosition();
        engine::GameObject& eye = engine::GameObject::Create("TestView");
        eye.transform().setPosition(red + (blue - red) * 0.1f + Vector3(0.0f, 1.5f, 0.0f));
        eye.transform().setRotation(engine::Quaternion::LookRotation(blue - eye.transform().position()));
        hv_GameManager::Instance()->setCameraRendered(&eye.AddComponent<engine::Camera>());
    });
    g.m.net.Step(1);
    int shown = 0;
    for (const Team team : {Team::Team1, Team::Team2}) {
        SCOPED_TRACE(static_cast<int>(team));
        g.m.net.With(Red, [&] {
            hv_FlagPoint* flag = g.Flag(Red, team);
            ASSERT_TRUE(flag);
            const std::string name = team == Team::Team1 ? "MatchUI/FlagIcon1" : "MatchUI/FlagIcon2";
            const engine::UIQuery ui;
            EXPECT_EQ(ui.IsVisible(name), flag->iconVisible);
            if (!flag->iconVisible) return;
            ++shown;
            engine::RectTransform& place = engine::UIBuilder::RectOf(*ui.Find(name));
            const float scale = place.pixelScale();
            EXPECT_NEAR(place.anchoredPosition().x * scale, flag->iconRect.x, 0.01f);
            EXPECT_NEAR(-place.anchoredPosition().y * scale, flag->iconRect.y, 0.01f);
            EXPECT_NEAR(place.sizeDelta().x * scale, flag->iconRect.z, 0.01f);
        });
    }
    EXPECT_EQ(shown, 1);  // the blue flag ahead; the own one behind is hidden
}

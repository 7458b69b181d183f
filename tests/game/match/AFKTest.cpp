// Idle detection: the countdown shows in the last ten seconds, the idle player leaves the room at the limit,
// and any key resets the clock.
#include <gtest/gtest.h>

#include <memory>

#include "engine/input/Input.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/ui/UIQuery.h"
#include "game/match/AFK.h"
#include "game/network/NetworkEvents.h"
#include "tests/game/match/MatchFixture.h"

using namespace game;
using matchtest::Match;
using matchtest::MatchRoom;
using matchtest::MatchSetup;

namespace {

// Switches idle detection on in every client's world with a limit of 60 s. The times in the test
// follow from it: the warning is due from 50 s of idling, the removal at 60 s.
MatchSetup IdleSetup() {
    MatchSetup setup;
    setup.clients = 2;
    setup.extraHook = [](engine::World&) {
        if (hv_GameData* data = hv_GameData::Instance()) {
            data->DetectAFK = true;
            data->AFKTimeLimit = 60.0f;
        }
    };
    return setup;
}

}  // namespace

// Both cases go through the same checks, measured from the last activity: the spawn, or the key at
// 40 s. Each builds its own match, since the idle player ends up outside the room.
TEST(AFK, IdlePlayerIsWarnedThenRemovedAndAKeyResetsTheClock) {
    struct Case {
        const char* name;
        double keyAt;  // seconds after the spawn; negative for none
    };
    const Case cases[] = {{"idle", -1.0}, {"a key after 40 s", 40.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Match m(IdleSetup());
        ASSERT_TRUE(m.StartAll(MatchRoom("FFA", 600, 50)));
        auto keys = std::make_shared<engine::ScriptedInputSource>();
        // The source is added in client 1's world only; the test keeps its own pointer to it so
        // that it can tap a key later.
        m.net.With(1, [&] { engine::Input::AddSource(keys); });
        ASSERT_TRUE(m.net.With(1, [&] { return m.gm(1)->SpawnPlayer(Team::All); }));
        hv_AFK* afk = m.net.With(1, [] { return engine::FindObjectOfType<hv_AFK>(); });
        ASSERT_TRUE(afk);
        if (c.keyAt >= 0.0) {
            m.net.StepSeconds(c.keyAt);
            keys->Tap(engine::KeyCode::W);
        }
        // 49 s of idling is one second short of the warning. In the key case this is 89 s after
        // the spawn, so without the reset the player would already have been removed.
        m.net.StepSeconds(49.0);
        EXPECT_FALSE(afk->countdownShown);
        EXPECT_FALSE(m.net.With(1, [] { return engine::UIQuery().IsVisible("MatchUI/IdleWarning"); }));
        m.net.StepSeconds(3.0);
        EXPECT_TRUE(afk->countdownShown);
        // 52 s idle of 60: the line counts the last seconds down.
        const auto shown = [&] {
            return m.net.With(1, [] { return engine::UIQuery().ReadText("MatchUI/IdleWarning").value_or(""); });
        };
        const std::string first = shown();
        // 60 - 52 leaves 8 s; 9 is accepted too, as the clock and the steps need not line up
        // exactly.
        EXPECT_TRUE(first == "You are AFK, you will be kicked in: 8" ||
                    first == "You are AFK, you will be kicked in: 9")
                << first;
        m.net.StepSeconds(2.0);
        EXPECT_NE(shown(), first);
        EXPECT_TRUE(m.net.With(1, [] { return engine::UIQuery().IsVisible("MatchUI/IdleWarning"); }));
        EXPECT_NE(afk->countdownText.find("You are AFK, you will be kicked in: "), std::string::npos);
        EXPECT_TRUE(m.net.roomClient(1).inRoom());
        // About 54 s have passed, so some 6 s remain; the 10 s limit leaves a margin.
        ASSERT_TRUE(m.net.RunUntil([&] { return !m.net.roomClient(1).inRoom(); }, 10.0));
        // The reason for the removal is kept in the network events, where it can still be read
        // after the room is left.
        EXPECT_TRUE(m.net.With(1, [] { return hv_NetworkEvents::Instance()->hasAFKKick; }));
        EXPECT_TRUE(m.net.roomClient(0).inRoom());
    }
}

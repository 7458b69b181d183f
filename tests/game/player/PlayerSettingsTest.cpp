/*
 * Checks how a player body sets itself up once it knows whether it belongs to the local client:
 * tag, name, side, visible objects and arm textures. The first two tests run three networked
 * clients and look at the bodies from client 0's world, while the last builds bodies in a plain
 * world without a room, where they count as local. It also follows the flashing of the arms after
 * spawning by stepping time in half periods.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/Layers.h"
#include "game/content/PlayerTemplates.h"
#include "game/core/GameData.h"
#include "game/core/UpdateManager.h"
#include "tests/game/player/PlayerFixture.h"
#include "tests/support/TestWorld.h"

using namespace game;
using playertest::Players;

TEST(PlayerSettings, EachClientSetsUpItsOwnBodyAsLocalAndTheOthersAsRemoteCopies) {
    struct Case {
        const char* mode;
        Team team;
        Team expectedSide;
        // Free-for-all has no side to take a texture from, and its arms wear those of team 2.
        const char* sleeves;  // texture name the local arms wear
    };
    for (const Case& c : {Case{"FFA", Team::All, Team::All, "textures/sleeves_team2"},
                          Case{"TDM", Team::Team1, Team::Team1, "textures/sleeves_team1"},
                          Case{"TDM", Team::Team2, Team::Team2, "textures/sleeves_team2"}}) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::string(ToString(c.team)));
        Players p;
        ASSERT_TRUE(p.Start(c.mode));
        for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(p.Spawn(i, c.team));
        ASSERT_TRUE(p.EveryoneSeesEveryone(3));

        auto* local = p.Body(0, 0)->gameObject().GetComponent<hv_PlayerSettings>();
        EXPECT_EQ(local->gameObject().tag(), "Player");
        EXPECT_EQ(local->gameObject().name(), "Player1");
        EXPECT_EQ(local->m_Team, c.expectedSide);
        EXPECT_TRUE(local->LocalObjects->activeSelf());
        EXPECT_FALSE(local->RemoteObjects->activeSelf());
        EXPECT_EQ(local->m_hands.SlevesMat->mainTexture(), c.sleeves);
        EXPECT_FALSE(local->isRemoteCopy());

        // Client 1's body in the same world as the local one above, so the two sets of checks show
        // both outcomes side by side.
        auto* copy = p.Body(0, 1)->gameObject().GetComponent<hv_PlayerSettings>();
        EXPECT_EQ(copy->gameObject().tag(), "Remote");
        EXPECT_EQ(copy->gameObject().layer(), engine::Layers::IgnoreRaycast);
        EXPECT_EQ(copy->gameObject().name(), "Player2");
        EXPECT_FALSE(copy->LocalObjects->activeSelf());
        EXPECT_TRUE(copy->RemoteObjects->activeSelf());
        EXPECT_EQ(copy->m_Team, c.team);
        EXPECT_TRUE(copy->isRemoteCopy());
    }
}

TEST(PlayerSettings, RemoteCopiesAreRegisteredUnderTheirOwnersNamesAndMarkedDeadWhenRemoved) {
    Players p;
    ASSERT_TRUE(p.Start());
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(p.Spawn(i));
    ASSERT_TRUE(p.EveryoneSeesEveryone(3));
    // Held by reference so the later checks see changes. A removed player's entry stays in the
    // list and is only marked dead, which keeps the indices valid.
    auto& actors = p.m.gm(0)->OthersActorsInScene;
    ASSERT_EQ(actors.size(), 2u);
    EXPECT_EQ(actors[0].Name, "Player2");
    EXPECT_EQ(actors[1].Name, "Player3");
    EXPECT_TRUE(actors[0].isAlive && actors[1].isAlive);

    // The removal is made in client 1's world, and client 0 has to learn of it over the network.
    p.m.net.With(1, [&] { p.m.gm(1)->DestroyPlayer(true); });
    ASSERT_TRUE(p.m.net.RunUntil([&] { return !actors[0].isAlive; }, 2.0));
    EXPECT_TRUE(actors[1].isAlive);
}

// Both bodies get the same name on purpose: they must still not share arm materials, or the flash
// of one would colour the other.
TEST(PlayerSettings, OutsideARoomTheBodyIsALocalPlayerWhoseArmsFlashAfterSpawning) {
    hvtest::TestWorld tw;
    tw->BeginConstruction();
    engine::GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
    hv_PlayerSettings* first = BuildPlayer("Player1").GetComponent<hv_PlayerSettings>();
    hv_PlayerSettings* second = BuildPlayer("Player1").GetComponent<hv_PlayerSettings>();
    tw->EndConstruction();
    tw.Step(1);

    EXPECT_EQ(first->gameObject().tag(), "Player");
    EXPECT_FALSE(first->RemoteObjects->activeSelf());
    EXPECT_EQ(first->m_Team, Team::All);
    EXPECT_EQ(first->m_hands.GlovesMat->mainTexture(), "textures/gloves_team2");

    const HandsLocal_& hands = first->m_hands;
    // The extra hundredth of a second puts the check just past the first colour change instead of
    // right on it.
    tw.StepSeconds(hv_PlayerSettings::FlashHalfPeriod + 0.01);
    EXPECT_EQ(hands.SlevesMat->color(), hands.mBettewColor);
    EXPECT_EQ(hands.GlovesMat->color(), hands.mBettewColor);
    // Each body has its own arm materials.
    EXPECT_NE(first->m_hands.SlevesMat, second->m_hands.SlevesMat);
    // A second half period ends the first flash and brings the initial colour back.
    tw.StepSeconds(hv_PlayerSettings::FlashHalfPeriod);
    EXPECT_EQ(hands.SlevesMat->color(), hands.HandsInitColor);
    // One flash takes two half periods, so this is the length of all FlashCount flashes. With the
    // time already spent, none can be left and the colour must have come to rest.
    tw.StepSeconds(2 * hv_PlayerSettings::FlashCount * hv_PlayerSettings::FlashHalfPeriod);
    EXPECT_EQ(hands.SlevesMat->color(), hands.HandsInitColor);
}

// The in-match menu: choosing a side (or waiting for the next round), spectating, pausing, the class, suicide
// and leaving, and its stored settings.
#include <gtest/gtest.h>

#include "engine/audio/AudioListener.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/EventHandler.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkEvents.h"
#include "game/player/PlayerNetwork.h"
#include "tests/game/ui/InMatchFixture.h"

using namespace game;
using uitest::InMatch;

namespace {

/// Stands in for the local player's health manager: carries out (or refuses) the menu's suicide requests.
class FakeHealth : public engine::Behaviour {
public:
    // The answer given to each request; a test sets it to false to have requests refused.
    bool alive = true;
    int requests = 0;

protected:
    void OnEnable() override {
        // The answer goes back through the sent reference. The request is counted first, so
        // refused ones show up in requests too.
        m_sub = hv_EventHandler::onLocalSuicideRequest().Add(*this, [this](int32_t, bool& sent) {
            ++requests;
            sent = alive;
        });
    }
    // The handler captures this, so it is taken off again by its stored id when the component is
    // disabled.
    void OnDisable() override { hv_EventHandler::onLocalSuicideRequest().Remove(m_sub); }

private:
    SubscriptionId m_sub = 0;
};

// Two clients in a started FFA room where neither has chosen a side yet. A test that needs a
// player must first click SideMenu/JoinAuto and let some time pass.
struct OneInFreeForAll : ::testing::Test {
    InMatch m{{.clients = 2}};
    void SetUp() override {
        ASSERT_TRUE(m.StartAll(matchtest::MatchRoom("FFA", 600, 50)));
        m.net.Step(2);
    }
    bool Spawned(size_t i) { return m.gm(i)->LocalPlayer() != nullptr; }
};

}  // namespace

TEST_F(OneInFreeForAll, ChoosingASideSpawnsAndTellsEverybody) {
    std::vector<std::string> lines;
    // The listener sits on client 1 while client 0 joins, so the line checked at the end has come
    // across the network.
    m.net.With(1, [&] {
        auto& events = hv_NetworkEvents::CreateIfAbsent();
        hv_NetworkEvents::KillFeedReceived().Add(events, [&](const KillFeed& feed) { lines.push_back(feed.Message); });
    });
    EXPECT_TRUE(m.Visible(0, "SideMenu"));
    EXPECT_FALSE(m.screens(0)->isHUDShown());
    ASSERT_TRUE(m.Click(0, "SideMenu/JoinAuto"));
    m.net.StepSeconds(0.3);
    EXPECT_TRUE(Spawned(0));
    EXPECT_TRUE(m.menu(0)->isPlaying());
    EXPECT_FALSE(m.menu(0)->showMenu);
    EXPECT_FALSE(m.Visible(0, "SideMenu"));
    EXPECT_TRUE(m.screens(0)->isHUDShown());
    EXPECT_EQ(m.gm(0)->LocalPlayerTeam, Team::All);
    // Comparing the whole list also rules out a second announcement of the same join.
    EXPECT_EQ(lines, std::vector<std::string>{"Player1 Joined in the match"});
}

TEST_F(OneInFreeForAll, ASpawnAskedForWhileSpectatingHappensWhenSpectatingEnds) {
    ASSERT_TRUE(m.Click(0, "SideMenu/JoinAuto"));
    m.net.StepSeconds(0.3);
    // The order matters: spectating is on before the player goes, so the spawn request meets it.
    // SpawnPlayer returns false, but the request is remembered in WaitForSpectator.
    m.net.With(0, [&] {
        m.menu(0)->OnSpectator(true);
        m.gm(0)->DestroyPlayer(false);
        EXPECT_FALSE(m.gm(0)->SpawnPlayer(Team::All));  // a respawn falling due while spectating
    });
    EXPECT_TRUE(m.menu(0)->WaitForSpectator);
    EXPECT_FALSE(Spawned(0));
    // No time is stepped after this click, so the remembered spawn has to happen within the click
    // itself.
    ASSERT_TRUE(m.Click(0, "StopSpectating"));
    EXPECT_FALSE(m.menu(0)->SpectatorMode);
    EXPECT_FALSE(m.menu(0)->WaitForSpectator);
    EXPECT_TRUE(Spawned(0));
}

TEST_F(OneInFreeForAll, StopSpectatingIsShownOnlyWhileSpectating) {
    EXPECT_FALSE(m.Visible(0, "StopSpectating")) << "not spectating on entering the match";
    // Click returns false for a button that is not shown, so a test can use it to prove that a
    // control is out of reach.
    EXPECT_FALSE(m.Click(0, "StopSpectating"));
    ASSERT_TRUE(m.Click(0, "SideMenu/Spectate"));
    EXPECT_TRUE(m.menu(0)->SpectatorMode);
    // SpectatorMode is a static read, so it is called inside With to get the answer of client 0.
    m.net.With(0, [&] { EXPECT_TRUE(hv_PlayerNetwork::SpectatorMode()) << "name tags follow spectating"; });
    EXPECT_TRUE(m.Visible(0, "StopSpectating"));
    ASSERT_TRUE(m.Click(0, "StopSpectating"));
    EXPECT_FALSE(m.menu(0)->SpectatorMode);
    m.net.With(0, [&] { EXPECT_FALSE(hv_PlayerNetwork::SpectatorMode()); });
    EXPECT_FALSE(m.Visible(0, "StopSpectating"));
    ASSERT_TRUE(m.Click(0, "SideMenu/JoinAuto"));
    m.net.StepSeconds(0.3);
    EXPECT_FALSE(m.Visible(0, "StopSpectating")) << "nor while playing";
}

TEST_F(OneInFreeForAll, PauseOnlyInPlayAndTheTouchControlsComeBack) {
    m.net.With(0, [&] { m.menu(0)->OnPause(); });
    EXPECT_FALSE(m.menu(0)->isPaused()) << "not before the first spawn";
    ASSERT_TRUE(m.Click(0, "SideMenu/JoinAuto"));
    m.net.StepSeconds(0.3);
    m.net.With(0, [&] { m.menu(0)->OnPause(); });
    EXPECT_TRUE(m.menu(0)->isPaused());
    EXPECT_TRUE(m.Visible(0, "PauseMenu"));
    // Pausing swaps the touch controls for the pause menu, and resuming must swap them back.
    EXPECT_FALSE(m.Visible(0, "ControlManager"));
    ASSERT_TRUE(m.Click(0, "PauseMenu/ResumeButton"));
    EXPECT_FALSE(m.menu(0)->isPaused());
    EXPECT_FALSE(m.Visible(0, "PauseMenu"));
    EXPECT_TRUE(m.Visible(0, "ControlManager"));
    // Client 0 has already spawned here, so it is spectating that blocks the pause and not the
    // missing spawn of the first check.
    m.net.With(0, [&] {
        m.menu(0)->OnSpectator(true);
        m.menu(0)->OnPause();
    });
    EXPECT_FALSE(m.menu(0)->isPaused()) << "not while spectating";
}

TEST_F(OneInFreeForAll, TheChosenClassIsStoredForTheNextSpawn) {
    ASSERT_TRUE(m.Click(0, "SideMenu/JoinAuto"));
    m.net.With(0, [&] { m.screens(0)->ShowClassButtons(true); });
    ASSERT_TRUE(m.Click(0, "ClassButtons/ClassRecon"));
    // Picking a class also closes the row of buttons.
    EXPECT_FALSE(m.screens(0)->areClassButtonsShown());
    m.net.With(0, [&] {
        // Two separate reads: the class the menu holds now, and the one saved for later.
        EXPECT_EQ(hv_RoomMenu::PlayerClass(), PlayerClass::Recon);
        EXPECT_EQ(hv_Extensions::GetSavePlayerClass(), PlayerClass::Recon);
    });
}

TEST_F(OneInFreeForAll, OnlySuicidesTheHealthManagerCarriedOutCount) {
    // Before the first spawn there is no player view, so the request ends in a logged error that
    // names view -1.
    m.net.With(0, [&] { m.menu(0)->Suicide(); });
    EXPECT_TRUE(m.net.client(0).logHistory().Contains("This view -1 is not found", engine::LogLevel::Error));

    ASSERT_TRUE(m.Click(0, "SideMenu/JoinAuto"));
    m.net.StepSeconds(0.3);
    // Adding the component to the spawned player subscribes it, so from here on it answers the
    // menu's requests.
    FakeHealth* health = m.net.With(0, [&] { return &m.gm(0)->LocalPlayer()->AddComponent<FakeHealth>(); });
    health->alive = false;  // dead or protected: every request is refused
    // Four refusals are one more than the three carried-out suicides that make a client leave, so
    // counting refusals would already have put client 0 out of the room.
    for (int i = 0; i < 4; ++i) m.net.With(0, [&] { m.menu(0)->Suicide(); });
    EXPECT_EQ(health->requests, 4);
    EXPECT_EQ(hv_GameManager::Statics().SuicideCount, 0);
    m.net.With(0, [] { EXPECT_EQ(hv_GameManager::Statics().SuicideCount, 0); });
    EXPECT_TRUE(m.net.roomClient(0).inRoom());

    health->alive = true;
    for (int i = 0; i < 2; ++i) m.net.With(0, [&] { m.menu(0)->Suicide(); });
    m.net.StepSeconds(0.3);
    EXPECT_TRUE(m.net.roomClient(0).inRoom()) << "the first two only kill";
    // The third suicide that is carried out makes the client leave: counts 1 and 2 keep it in the
    // room, count 3 takes it to MainMenu.
    m.net.With(0, [&] { m.menu(0)->Suicide(); });
    ASSERT_TRUE(m.net.RunUntil([&] { return m.net.client(0).scenes().activeScene().name() == "MainMenu"; }, 3.0));
    EXPECT_TRUE(m.net.client(0).logHistory().Contains("OnLeftRoom (local)"));
    EXPECT_TRUE(m.SeesPlayers(1, 1));
}

TEST_F(OneInFreeForAll, LeavingReturnsToTheLobbyScene) {
    ASSERT_TRUE(m.Click(0, "SideMenu/JoinAuto"));
    m.net.StepSeconds(0.3);
    m.net.With(1, [&] { m.menu(1)->OnPause(); });
    EXPECT_FALSE(m.menu(1)->isPaused()) << "client 1 never entered play";
    // The leave button belongs to the pause menu, so the menu has to be open before the click can
    // work.
    m.net.With(0, [&] { m.menu(0)->OnPause(); });
    ASSERT_TRUE(m.Click(0, "PauseMenu/LeaveButton"));
    ASSERT_TRUE(m.net.RunUntil([&] { return m.net.client(0).scenes().activeScene().name() == "MainMenu"; }, 3.0));
    EXPECT_FALSE(m.net.roomClient(0).inRoom());
    EXPECT_TRUE(m.net.RunUntil([&] { return m.SeesPlayers(1, 1); }, 2.0));
}

TEST_F(OneInFreeForAll, TheVolumeSlidersGoDownAndUpAgainAndAreStored) {
    struct Case {
        const char* slider;
        std::string_view key;
    };
    for (const Case c : {Case{"VolumeSlider", PropertiesKeys::Volume},
                         Case{"BackgroundVolumeSlider", PropertiesKeys::BackgroundVolume}}) {
        SCOPED_TRACE(c.slider);
        const std::string path = std::string("PauseMenu/Settings/") + c.slider;
        // A failed ASSERT in this lambda returns from the lambda only, so the loop still goes on
        // to the other slider.
        m.net.With(0, [&] {
            MatchMenuScreens* screens = m.screens(0);
            screens->ShowMenu(true);
            engine::UIQuery ui;
            ASSERT_TRUE(ui.SetSlider(path, 0.0f));
            // The default of -1 is not a value set here, so a key that was never written cannot
            // pass for a stored 0.
            EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(c.key, -1.0f), 0.0f);
            // What was stored never narrows the slider: a later session starts at 0 and can go up again.
            screens->LoadSettings();
            EXPECT_FLOAT_EQ(*ui.ReadSlider(path), 0.0f);
            ASSERT_TRUE(ui.SetSlider(path, 0.8f));
            EXPECT_FLOAT_EQ(*ui.ReadSlider(path), 0.8f);
            EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(c.key, -1.0f), 0.8f);
            screens->ShowMenu(false);
        });
    }
    // The listener must end at the last value of the volume slider, 0.8, and not stay at the 0 it
    // passed through.
    m.net.With(0, [] { EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.8f); });
}

TEST_F(OneInFreeForAll, LookInversionIsStored) {
    m.net.With(0, [&] {
        m.screens(0)->ShowMenu(true);
        ASSERT_TRUE(engine::UIQuery().SetToggle("Settings/InvertVertical", true));
        EXPECT_TRUE(m.menu(0)->imv());
        // The default of 0 is the opposite of the expected 1, so the check passes only if the
        // toggle was stored.
        EXPECT_EQ(engine::PlayerPrefs::GetInt(PropertiesKeys::InvertMouseVertical, 0), 1);
        // The two axes are separate: inverting the vertical one leaves the horizontal one alone.
        EXPECT_FALSE(m.menu(0)->imh());
    });
}

TEST(RoomMenu, ASideChosenDuringARoundOfAWaitingModeSpawnsAtTheNextRound) {
    InMatch m({.clients = 2});
    // The setting is changed on both clients and in every mode row, before the room starts, so
    // that the match begins under the waiting rule.
    for (size_t i = 0; i < 2; ++i)
        m.net.With(i, [] {
            for (GameModesEnabled& row : hv_GameData::Instance()->gameModes)
                row.onRoundStartedSpawn = OnRoundStartedSpawn::WaitUntilRoundFinish;
        });
    ASSERT_TRUE(m.StartAll(matchtest::MatchRoom("FFA", 600, 50)));
    // The side must be chosen while a round is running, since that is the case in which the spawn
    // is put off.
    ASSERT_TRUE(m.net.RunUntil([&] { return m.AllInState(MatchState::Playing); }, 3.0));
    Team told = Team::None;
    // told starts as None, so finding Team::All in it later proves that the callback ran.
    m.menu(1)->onWaitUntilRoundFinish = [&](Team team) { told = team; };
    ASSERT_TRUE(m.Click(1, "SideMenu/JoinAuto"));
    m.net.StepSeconds(0.5);
    EXPECT_EQ(told, Team::All);
    EXPECT_EQ(m.gm(1)->LocalPlayer(), nullptr);
    EXPECT_TRUE(m.menu(1)->isWaitingForNextRound());
    // The side counts at once although the spawn waits: client 0 already sees it on network player
    // 2, which is client index 1.
    EXPECT_EQ(m.net.With(0, [] { return hv_Extensions::GetPlayerTeam(realtime::NetworkPlayer(2)); }), Team::All);

    // The round is finished on both clients, each through its own timer; the wait below then
    // allows up to 15 seconds for the next spawn.
    for (size_t i = 0; i < 2; ++i) m.net.With(i, [&] { m.timer(i)->FinishRound(); });
    ASSERT_TRUE(m.net.RunUntil([&] { return m.gm(1)->LocalPlayer() != nullptr; }, 15.0));
    EXPECT_FALSE(m.menu(1)->isWaitingForNextRound());
    EXPECT_EQ(m.gm(1)->LocalPlayerTeam, Team::All);
}

// The first to join finds both teams empty and gets Team1. The counts are then 1 and 0, so the
// second gets Team2.
TEST(RoomMenu, JoinInATeamModeGivesTheTeamWithFewerPlayers) {
    InMatch m({.clients = 2});
    ASSERT_TRUE(m.StartAll(matchtest::MatchRoom("TDM", 600, 50)));
    m.net.Step(2);
    ASSERT_TRUE(m.Click(0, "SideMenu/JoinAuto"));
    // This pause lets client 1 learn of client 0's side before it joins; without it, both could
    // count empty teams.
    m.net.StepSeconds(0.3);
    ASSERT_TRUE(m.Click(1, "SideMenu/JoinAuto"));
    m.net.StepSeconds(0.3);
    EXPECT_EQ(m.gm(0)->LocalPlayerTeam, Team::Team1);
    EXPECT_EQ(m.gm(1)->LocalPlayerTeam, Team::Team2);
    EXPECT_EQ(m.net.With(0, [] { return hv_Extensions::GetPlayerTeam(realtime::NetworkPlayer(2)); }), Team::Team2);
}

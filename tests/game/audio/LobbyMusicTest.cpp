#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/ui/UIQuery.h"
#include "game/audio/AudioController.h"
#include "tests/game/lobby/LobbyFixture.h"

using game::hv_AudioController;

namespace {

engine::AudioSource* Music(lobbytest::Lobby& lobby) {
    hv_AudioController* music = lobby.net.With(0, [] { return hv_AudioController::Instance(); });
    return music ? music->backgroundSource.get() : nullptr;
}

}  // namespace

// The lobby's music fades up when the lobby opens, follows the background-volume slider both ways at once,
// fades out on entering a room and plays again when the player is back in the lobby.
TEST(LobbyMusic, PlaysInTheLobbyFollowsTheSliderAndStopsInARoom) {
    lobbytest::LobbySetup setup;
    setup.clients = 1;
    lobbytest::Lobby lobby(setup);
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    engine::AudioSource* music = Music(lobby);
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_GT(music->volume(), 0.0f);
    EXPECT_LE(music->volume(), hv_AudioController::DefaultBackgroundVolume);

    for (float setting : {0.8f, 0.1f, 0.6f}) {
        SCOPED_TRACE(setting);
        ASSERT_TRUE(lobby.net.With(0, [&] { return engine::UIQuery().SetSlider("BackVolumeSlider", setting); }));
        EXPECT_FLOAT_EQ(music->volume(), setting);
        lobby.RunFor(2.0);
        EXPECT_FLOAT_EQ(music->volume(), setting);
    }

    ASSERT_TRUE(lobby.Type(0, "CreateRoom/RoomNameField", "Music"));
    ASSERT_TRUE(lobby.Click(0, "CreateRoom/CreateButton"));
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(0).inRoom(); }));
    lobby.RunFor(2.0);
    EXPECT_FLOAT_EQ(music->volume(), 0.0f);

    lobby.net.With(0, [&] { (void)lobby.client(0).LeaveRoom(); });
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(0).inLobby(); }));
    lobby.RunFor(2.0);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_GT(music->volume(), 0.0f);
}

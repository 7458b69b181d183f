// The client's settings screen against the game's stored settings it shares keys with.
#include <gtest/gtest.h>

#include "apps/hv-client/SettingsScreen.h"
#include "client/SdlInput.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/UI.h"
#include "game/network/PropertiesKeys.h"
#include "tests/support/TestWorld.h"

namespace {

using game::PropertiesKeys;

TEST(SettingsScreen, OpeningItTakesWhatTheLobbyStoredSoALaterChangeDoesNotPutBackOlderValues) {
    hvtest::TestWorld tw;
    client::SdlInputSource input;
    hvclient::ClientSettings settings;
    int applied = 0;
    hvclient::SettingsScreen screen(settings, input, [&] { ++applied; });
    screen.Frame();  // builds the screen with sensitivity 5 and full volume

    // The lobby's own settings change both values under the same keys while the screen is closed.
    engine::PlayerPrefs::SetFloat(PropertiesKeys::Sensitivity, 9.0f);
    engine::PlayerPrefs::SetFloat(PropertiesKeys::Volume, 0.25f);

    screen.SetOpen(true);
    EXPECT_FLOAT_EQ(settings.sensitivity, 9.0f);
    EXPECT_FLOAT_EQ(settings.masterVolume, 0.25f);
    EXPECT_GE(applied, 1) << "what was taken is applied";
    const engine::UIQuery ui(engine::GameObject::Find(hvclient::SettingsScreen::CanvasName), true);
    ASSERT_NE(ui.Get<engine::Slider>("SensitivitySlider"), nullptr);
    EXPECT_FLOAT_EQ(ui.Get<engine::Slider>("SensitivitySlider")->value(), 9.0f);

    auto* fog = ui.Get<engine::Toggle>("FogToggle");
    ASSERT_NE(fog, nullptr);
    fog->setIsOn(!fog->isOn());
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(PropertiesKeys::Sensitivity, 0.0f), 9.0f);
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(PropertiesKeys::Volume, 0.0f), 0.25f);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(hvclient::ClientSettings::FogKey, -1), fog->isOn() ? 1 : 0);
}

}  // namespace

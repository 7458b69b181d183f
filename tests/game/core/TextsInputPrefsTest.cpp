/*
 * Checks the fixed game texts and their placeholder filling, the mask that blocks input queries,
 * and the loader that ties a toggle to a stored preference. Input is fed from a script and becomes
 * visible to queries after a step, while changes to the block mask count at once. For the toggles,
 * a preference has to be stored before MakeToggle runs, because the loader reads it during
 * construction.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Toggle.h"
#include "game/core/GameInput.h"
#include "game/core/GameTexts.h"
#include "game/core/PrefsLoader.h"
#include "game/core/StoredSettings.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;
using engine::KeyCode;

TEST(GameTexts, TextsAreShownExactlyAsWritten) {
    EXPECT_EQ(hv_GameTexts::PlayerStart, "PLAYER STAR:\n<size=14><color=black>{0}</color></size>");
    EXPECT_EQ(hv_GameTexts::DisconnectCause,
              "<size=25><b>OPPS!</b></size>\nCOULD NOT CONNECT TO THE SERVER.\nCAUSE: {0}");
    EXPECT_EQ(hv_GameTexts::GRPlayerWinning, "PLAYER WINNING:\n<size=10><color=black>{0} | {1}/{2}</color></size>");
    EXPECT_EQ(hv_GameTexts::CaptureTheFlag, "Has capture Flag");
    EXPECT_EQ(hv_GameTexts::HeatShotBonus, "HeadShot Bonus");
    EXPECT_EQ(hv_GameTexts::OpenChatStart, "[Server]: Press 'T' or 'Y' for open chat box");
    EXPECT_EQ(hv_GameTexts::ServerMesagge, "[Server]");
    EXPECT_EQ(hv_GameTexts::PickUpWeapon, "Press [E] for pick up <color=#70ABFF>{0}</color>");
    EXPECT_EQ(hv_GameTexts::KickQuestion, "KICK '{0}'?");
    EXPECT_EQ(hv_GameTexts::JoinIn, "Join in ");
    EXPECT_EQ(hv_GameTexts::WaitingPlayers, "WAITING FOR PLAYERS <b>{0} OF {1}</b>");
    EXPECT_EQ(hv_GameTexts::AntiStropicOptions[2], "Force Enable");
    EXPECT_EQ(hv_GameTexts::GameModeName(GameMode::ELIM), "Elimination");
    EXPECT_EQ(hv_GameTexts::GameModeName(GameMode::DM), "");

    std::set<std::string_view> names(hv_GameTexts::RandomNames.begin(), hv_GameTexts::RandomNames.end());
    // A set drops repeated entries, so this counts the distinct names.
    EXPECT_EQ(names.size(), 87u);
    EXPECT_FALSE(names.count(""));
}

TEST(GameTexts, FormatFillsPlaceholdersInOnePass) {
    EXPECT_EQ(FormatText(hv_GameTexts::WaitingPlayers, {"2", "4"}), "WAITING FOR PLAYERS <b>2 OF 4</b>");
    // A value that looks like a placeholder is not filled in again.
    EXPECT_EQ(FormatText("{0} {1}", {"{1}", "x"}), "{1} x");
    // One value is given, so {2} has nothing to fill it, {x} is not a number and the last brace is
    // never closed. All three are copied through unchanged.
    EXPECT_EQ(FormatText("{0} and {2} {x} {", {"a"}), "a and {2} {x} {");
}

TEST(GameInput, EveryQueryIsBlockedUntilTheLastBlockerClears) {
    hvtest::TestWorld tw;
    auto script = std::make_shared<engine::ScriptedInputSource>();
    engine::Input::AddSource(script);
    script->Press(KeyCode::E);
    script->SetAxis("Horizontal", 1.0f);
    tw.Step(1);
    ASSERT_TRUE(hv_Game::Input::GetKey(KeyCode::E));
    ASSERT_TRUE(hv_Game::Input::GetKeyDown("e"));
    ASSERT_FLOAT_EQ(hv_Game::Input::GetAxisRaw("Horizontal"), 1.0f);

    hv_Game::Input::SetBlock(Blocker::Chat | Blocker::Debug, true);
    // The blockers are bits in one mask, so 6 is both flags together. Clearing Chat leaves the
    // Debug bit, and that alone keeps every query blocked.
    EXPECT_EQ(hv_Game::Input::blocks(), 6);
    hv_Game::Input::SetBlock(Blocker::Chat, false);
    EXPECT_EQ(hv_Game::Input::blocks(), static_cast<int>(Blocker::Debug));
    EXPECT_FALSE(hv_Game::Input::GetKey(KeyCode::E));
    EXPECT_FALSE(hv_Game::Input::GetKeyDown("e"));
    EXPECT_FLOAT_EQ(hv_Game::Input::GetAxisRaw("Horizontal"), 0.0f);
    // The key is released while Debug still blocks, so the key-up of this frame has to stay
    // hidden.
    script->Release(KeyCode::E);
    tw.Step(1);
    EXPECT_FALSE(hv_Game::Input::GetKeyUp(KeyCode::E));

    hv_Game::Input::SetBlock(Blocker::Debug, false);
    EXPECT_EQ(hv_Game::Input::blocks(), 0);
    // The script still holds the axis at 1.0, so the value is back as soon as the mask reaches 0,
    // without another step.
    EXPECT_FLOAT_EQ(hv_Game::Input::GetAxisRaw("Horizontal"), 1.0f);
}

namespace {

// A settings toggle: `designed` is its value in the scene, the loader is created with its fields set.
engine::Toggle& MakeToggle(const std::string& key, bool defaultBool, bool designed = false) {
    engine::World& world = engine::World::current();
    // While construction is open the creation hooks wait. Without this the loader would start
    // before its key and default are set.
    world.BeginConstruction();
    GameObject& o = GameObject::Create("Toggle");
    auto& toggle = o.AddComponent<engine::Toggle>();
    // Set without notifying, so that giving the toggle its designed value does not count as a
    // change by the user.
    toggle.SetIsOnWithoutNotify(designed);
    auto& loader = o.AddComponent<hv_PrefsLoader>();
    loader.PrefsKey = key;
    loader.DefaultBool = defaultBool;
    world.EndConstruction();
    return toggle;
}

}  // namespace

TEST(PrefsLoader, ToggleShowsTheStoredValueOnlyAnExactOneReadsAsOn) {
    struct Case {
        std::optional<int> stored;
        bool defaultBool;
        bool shown;
    };
    // The default counts only when nothing is stored. With 2 stored and a default of true the
    // toggle is still off, because the stored value wins and only 1 reads as on.
    const Case cases[] = {
            {std::nullopt, true, true}, {std::nullopt, false, false},
            {0, true, false},           {1, false, true},
            {2, true, false},           {-1, true, false},
    };
    for (const Case& c : cases) {
        hvtest::TestWorld tw;
        if (c.stored) engine::PlayerPrefs::SetInt("hv-games.hv-arena.bloom", *c.stored);
        // The toggle is designed with the opposite of the expected value, so the check can pass
        // only if the loader really set it.
        engine::Toggle& toggle = MakeToggle("bloom", c.defaultBool, !c.shown);
        // The -99 appears only in the failure message, where it marks a case with nothing stored.
        EXPECT_EQ(toggle.isOn(), c.shown) << (c.stored ? *c.stored : -99) << " default " << c.defaultBool;
    }
}

TEST(PrefsLoader, ChangesAreStoredAsOneOrZeroUnderTheUniqueKey) {
    hvtest::TestWorld tw;
    EXPECT_EQ(GetUniqueKey("chroAb"), "hv-games.hv-arena.chroAb");
    engine::Toggle& toggle = MakeToggle("chroAb", true);
    EXPECT_EQ(toggle.GetComponent<hv_PrefsLoader>()->GetStoredKey(), "hv-games.hv-arena.chroAb");
    toggle.setIsOn(false);
    // The fallback of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("hv-games.hv-arena.chroAb", -1), 0);
    toggle.setIsOn(true);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("hv-games.hv-arena.chroAb", -1), 1);
    EXPECT_TRUE(GetBoolPrefs("hv-games.hv-arena.chroAb", false));
}

TEST(PrefsLoader, EmptyKeyLeavesTheToggleAsDesigned) {
    hvtest::TestWorld tw;
    // This is the bare prefix, the name an empty key would lead to. Reading it would turn the
    // toggle off, and storing the last change below would turn the 0 into 1.
    engine::PlayerPrefs::SetInt("hv-games.hv-arena.", 0);
    engine::Toggle& toggle = MakeToggle("", false, true);
    EXPECT_TRUE(toggle.isOn());
    toggle.setIsOn(false);
    toggle.setIsOn(true);  // not stored either
    EXPECT_EQ(engine::PlayerPrefs::GetInt("hv-games.hv-arena.", -1), 0);
}

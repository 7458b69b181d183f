// Key names, stored-setting formats and the typed readers of shared tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/LogHistory.h"
#include "engine/core/World.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/network/Extensions.h"
#include "game/network/PropertiesKeys.h"
#include "game/network/PropertyReaders.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::LogLevel;
using engine::PlayerPrefs;
using realtime::Hashtable;
using realtime::Value;

// Pins the texts and numbers that settings and messages are exchanged or stored under, then the
// rules for reading them back. The key tests compare constants with literals and need no world.
// The stored-key tests write PlayerPrefs directly and read through the game's functions, or the
// other way round, so both directions are checked. The reader tests fill a table with right and
// wrong types and look at both the result and the log: a refused value gives an empty result and a
// warning, and is never converted.
TEST(PropertiesKeys, NameEveryKeyOfTheSharedFormats) {
    // The texts are spelled out instead of derived, so changing a constant fails here. Under a
    // changed key, a setting stored earlier would no longer be found.
    const std::vector<std::pair<std::string_view, std::string_view>> keys = {
            {PropertiesKeys::TimeRoomKey, "rTr"},
            {PropertiesKeys::GameModeKey, "rGm"},
            {PropertiesKeys::SceneNameKey, "rLn"},
            {PropertiesKeys::CustomSceneName, "rCsn"},
            {PropertiesKeys::RoomRoundKey, "rGpr"},
            {PropertiesKeys::RoomGoal, "rG"},
            {PropertiesKeys::TeamSelectionKey, "rAt"},
            {PropertiesKeys::RoomFriendlyFire, "rFf"},
            {PropertiesKeys::MaxPing, "rMp"},
            {PropertiesKeys::RoomPassword, "rPsw"},
            {PropertiesKeys::WithBotsKey, "rWb"},
            {PropertiesKeys::Team1Score, "rTs1"},
            {PropertiesKeys::Team2Score, "rTs2"},
            {PropertiesKeys::TimeState, "rTs"},
            {PropertiesKeys::StartTimeKey, "RoomTime"},
            {PropertiesKeys::WaitingState, "WaitingState"},
            {PropertiesKeys::TeamKey, "Team"},
            {PropertiesKeys::KillsKey, "Kills"},
            {PropertiesKeys::DeathsKey, "Deaths"},
            {PropertiesKeys::ScoreKey, "Score"},
            {PropertiesKeys::UserRole, "UserRole"},
            {PropertiesKeys::KickKey, "Kick"},
            {PropertiesKeys::PlayerID, "playerID"},
            {PropertiesKeys::WeaponFov, "qarn.weapon.fov"},
            {PropertiesKeys::Quality, "qarn.settings.quality"},
            {PropertiesKeys::Aniso, "qarn.settings.aniso"},
            {PropertiesKeys::Volume, "qarn.settings.volume"},
            {PropertiesKeys::BackgroundVolume, "qarn.settings.backvolume"},
            {PropertiesKeys::Sensitivity, "qarn.settings.sensitivity"},
            {PropertiesKeys::SensitivityAim, "qarn.settings.sensitivity.aim"},
            {PropertiesKeys::SSAO, "qarn.settings.ssao"},
            {PropertiesKeys::FrameRate, "qarn.settings.framerate"},
            {PropertiesKeys::InvertMouseVertical, "qarn.settings.imv"},
            {PropertiesKeys::InvertMouseHorizontal, "qarn.settings.imh"},
            {PropertiesKeys::MuteVoiceChat, "qarn.settings.mutevoicechat"},
            {PropertiesKeys::PushToTalk, "qarn.settings.pushtotalk"},
            {PropertiesKeys::PreferredRegion, "qarn.lobby.region"},
            {PropertiesKeys::MotionBlur, "qarn.settings.motionb"},
            {PropertiesKeys::PlayerName, "qarn.game.username"},
            {PropertiesKeys::RememberMe, "qarn.game.rememberme"},
    };
    for (const auto& [key, text] : keys) EXPECT_EQ(key, text);
    // One definition: the player-name key is the core's.
    EXPECT_EQ(PropertiesKeys::PlayerName.data(), PlayerNameStoredKey.data());

    // The event codes run from 101 to 108 without a gap. They are held as uint8_t and compared as
    // int.
    const std::vector<std::pair<uint8_t, int>> codes = {{PropertiesKeys::KickPlayerEvent, 101},
                                                        {PropertiesKeys::WaitingPlayerReadyEvent, 102},
                                                        {PropertiesKeys::WaitingInitialSyncEvent, 103},
                                                        {PropertiesKeys::WaitingStartGame, 104},
                                                        {PropertiesKeys::ChatEvent, 105},
                                                        {PropertiesKeys::KillFeedEvent, 106},
                                                        {PropertiesKeys::DemolitionEvent, 107},
                                                        {PropertiesKeys::DMBombEvent, 108}};
    for (const auto& [code, number] : codes) EXPECT_EQ(code, number);
}

TEST(PropertiesKeys, TheLobbyListsTheFirstElevenRoomKeysInOrder) {
    const std::vector<std::string_view> listed(PropertiesKeys::LobbyListedKeys.begin(),
                                               PropertiesKeys::LobbyListedKeys.end());
    // Vectors compare item by item, so the order counts as well as the content. It is not the
    // order of the table above: rAt comes before rCsn, and rG after it.
    EXPECT_EQ(listed, (std::vector<std::string_view>{"rTr", "rGm", "rLn", "rGpr", "rAt", "rCsn", "rG", "rFf", "rMp",
                                                     "rPsw", "rWb"}));
}

TEST(StoredKeys, FormatsAreFilledFromTheStoredNameAndTheApplication) {
    hvtest::TestWorld tw;
    // The name has to be stored before UserCoins is called, because the key is built from it:
    // "Nova" gives "Nova.qarn.coins", and another name would give another key.
    PlayerPrefs::SetString(PropertiesKeys::PlayerName, "Nova");
    EXPECT_EQ(PropertiesKeys::UserCoins(), "Nova.qarn.coins");
    EXPECT_EQ(PropertiesKeys::PlayerClassKey(), std::string(engine::Application::productName()) + ".playerclass");
    EXPECT_EQ(PropertiesKeys::GetUniqueKey("bloom"),
              std::string(engine::Application::companyName()) + "." + engine::Application::productName() + ".bloom");
}

// The default counts only when no value is stored. A stored 2 with default true reads as false, so
// the test is "equal to 1", neither "not zero" nor "fall back when odd".
TEST(StoredKeys, ABoolSettingIsOnExactlyWhenItsStoredIntIsOne) {
    hvtest::TestWorld tw;
    struct Case {
        // Empty means that the key is absent, which is a different case from a stored 0.
        std::optional<int> stored;
        bool defaultValue;
        bool expected;
    };
    const std::vector<Case> cases = {{std::nullopt, true, true}, {std::nullopt, false, false},
                                     {1, false, true},           {0, true, false},
                                     {2, true, false},           {-1, true, false}};
    for (const Case& c : cases) {
        // Clears what the case before it stored, so that an empty case really meets a missing key,
        // whatever the order of the rows.
        PlayerPrefs::DeleteKey("toggle");
        if (c.stored) PlayerPrefs::SetInt("toggle", *c.stored);
        EXPECT_EQ(PropertiesKeys::GetBoolPrefs("toggle", c.defaultValue), c.expected)
                << "stored " << c.stored.value_or(-99) << " default " << c.defaultValue;
    }
    PropertiesKeys::SetBoolPrefs("toggle", true);
    EXPECT_EQ(PlayerPrefs::GetInt("toggle"), 1);
    PropertiesKeys::SetBoolPrefs("toggle", false);
    EXPECT_EQ(PlayerPrefs::GetInt("toggle"), 0);
}

// Separates two fallbacks: a number outside 1 to 3 gives Assault, while a missing key gives the
// caller's default.
TEST(StoredKeys, AStoredClassOutsideOneToThreeReadsAsAssault) {
    hvtest::TestWorld tw;
    const std::string key = PropertiesKeys::PlayerClassKey();
    const std::vector<std::pair<int, PlayerClass>> cases = {
            {7, PlayerClass::Assault}, {4, PlayerClass::Assault}, {-1, PlayerClass::Assault}, {0, PlayerClass::Assault},
            {1, PlayerClass::Recon},   {2, PlayerClass::Support}, {3, PlayerClass::Engineer}};
    for (const auto& [stored, expected] : cases) {
        PlayerPrefs::SetInt(key, stored);
        // The default passed is Support on purpose. If 7 fell back to the default, the result
        // would be Support and the row expecting Assault would fail.
        EXPECT_EQ(hv_Extensions::GetSavePlayerClass(PlayerClass::Support), expected) << "stored " << stored;
    }
    PlayerPrefs::DeleteKey(key);
    EXPECT_EQ(hv_Extensions::GetSavePlayerClass(PlayerClass::Support), PlayerClass::Support) << "nothing stored";
    hv_Extensions::SavePlayerClass(PlayerClass::Engineer);
    EXPECT_EQ(PlayerPrefs::GetInt(key), 3);
    // Called without a default: the stored 3 decides, and it reads back as Engineer.
    EXPECT_EQ(hv_Extensions::GetSavePlayerClass(), PlayerClass::Engineer);
}

// Enumerations travel either as an Int32 number or as a name. The numbers are not continuous, so a
// range check would not be enough: 3 is a DamageCause, but 2 is refused.
TEST(PropertyReaders, EnumNumbersWithGapsSurviveAndUnknownNumbersAreRefused) {
    hvtest::TestWorld tw;
    Hashtable table;
    table.Set("cause", EnumNumberValue(DamageCause::Explosion));
    table.Set("fp", EnumNumberValue(PlayerFPState::FireAiming));
    table.Set("join", EnumNumberValue(LobbyJoinMethod::DirectToMap));
    table.Set("region", EnumNumberValue(SeverRegionCode::au));
    table.Set("mode", EnumNameValue(GameMode::ELIM));
    // Checks the stored form itself, not only the round trip: Explosion has to be written as 3 and
    // FireAiming as 9.
    EXPECT_EQ(table.GetAs<int32_t>("cause"), 3);
    EXPECT_EQ(table.GetAs<int32_t>("fp"), 9);
    EXPECT_EQ(table.GetAs<std::string>("mode"), "ELIM");
    EXPECT_EQ(ReadEnumNumber<DamageCause>(table, "cause", "t"), DamageCause::Explosion);
    EXPECT_EQ(ReadEnumNumber<PlayerFPState>(table, "fp", "t"), PlayerFPState::FireAiming);
    EXPECT_EQ(ReadEnumNumber<LobbyJoinMethod>(table, "join", "t"), LobbyJoinMethod::DirectToMap);
    EXPECT_EQ(ReadEnumNumber<SeverRegionCode>(table, "region", "t"), SeverRegionCode::au);
    EXPECT_EQ(ReadEnumName<GameMode>(table, "mode", "t"), GameMode::ELIM);
    // Has to come before the bad table is read, because those reads put refusals in the same log.
    EXPECT_FALSE(tw->logHistory().Contains("refused", LogLevel::Warning));

    // The numbers in the gaps, and names that are not value names.
    Hashtable bad{{"cause", Value(int32_t{2})},
                  {"fp", Value(int32_t{5})},
                  {"join", Value(int32_t{0})},
                  {"mode", Value("tdm")},
                  {"team", Value(int32_t{4})}};
    EXPECT_FALSE(ReadEnumNumber<DamageCause>(bad, "cause", "t"));
    EXPECT_FALSE(ReadEnumNumber<PlayerFPState>(bad, "fp", "t"));
    EXPECT_FALSE(ReadEnumNumber<LobbyJoinMethod>(bad, "join", "t"));
    // Names match by exact case: "tdm" is refused although TDM is a mode.
    EXPECT_FALSE(ReadEnumName<GameMode>(bad, "mode", "t"));
    EXPECT_FALSE(ReadEnumNumber<Team>(bad, "team", "t"));
    EXPECT_TRUE(tw->logHistory().Contains("\"cause\" = 2 refused (no such enumeration number)", LogLevel::Warning));
    EXPECT_TRUE(tw->logHistory().Contains("\"mode\" = \"tdm\" refused (no such enumeration name)", LogLevel::Warning));
    // An absent key gives the same empty result as a refused one. Only the log tells them apart.
    EXPECT_FALSE(ReadEnumNumber<DamageCause>(bad, "absent", "t"));
}

TEST(PropertyReaders, AValueOfAnotherTypeIsRefusedNeverConverted) {
    hvtest::TestWorld tw;
    // The number 5 is stored as int64, byte, text and Int32, so only the type can decide which of
    // them ReadInt accepts.
    Hashtable table{{"bool", Value(true)},     {"int64", Value(int64_t{5})}, {"byte", Value(uint8_t{5})},
                    {"double", Value(1.5)},    {"float", Value(1.5f)},       {"text", Value("5")},
                    {"int", Value(int32_t{5})}};
    EXPECT_FALSE(ReadInt(table, "bool", "t"));
    EXPECT_FALSE(ReadInt(table, "int64", "t"));
    EXPECT_FALSE(ReadInt(table, "byte", "t"));
    EXPECT_FALSE(ReadInt(table, "text", "t"));
    EXPECT_FALSE(ReadBool(table, "int", "t"));
    // The double 1.5 would fit a float exactly and is still refused, so the rule does not depend
    // on whether precision would be lost.
    EXPECT_FALSE(ReadFloat(table, "double", "t"));
    EXPECT_FALSE(ReadText(table, "int", "t"));
    EXPECT_EQ(ReadInt(table, "int", "t"), 5);
    EXPECT_EQ(ReadFloat(table, "float", "t"), 1.5f);
    EXPECT_EQ(ReadBool(table, "bool", "t"), true);
    // The fallback covers both cases, a value of the wrong type and a missing key. The text "5"
    // gives 7, not 5.
    EXPECT_EQ(ReadIntOr(table, "text", 7, "t"), 7);
    EXPECT_EQ(ReadIntOr(table, "absent", 7, "t"), 7);
    EXPECT_TRUE(
            tw->logHistory().Contains("t: \"bool\" = true refused (expected Int32, found Bool)", LogLevel::Warning));
    // Counted after the refusals above, including the one for "bool" read as an Int32. The absent
    // key and the five repeats below must leave this number unchanged.
    const size_t warnings = tw->logHistory().Count(LogLevel::Warning);
    EXPECT_FALSE(ReadInt(table, "absent", "t"));
    EXPECT_EQ(tw->logHistory().Count(LogLevel::Warning), warnings) << "a missing key is not a fault";
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(ReadInt(table, "bool", "t"));
    EXPECT_EQ(tw->logHistory().Count(LogLevel::Warning), warnings) << "the same refusal is logged once";
}

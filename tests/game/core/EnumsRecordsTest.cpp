/*
 * Checks that enumerations convert to and from numbers and names without loss, and that plain
 * record structs start with known defaults. ExpectRoundTrips drives the listed values through a
 * FromInt function, ToString and a Parse function, while the tests around it probe numbers and
 * names that belong to no value. Converting to a value reports failure through an empty optional;
 * ToString answers an unknown value with an empty string.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/physics/Collider.h"
#include "game/core/Enums.h"
#include "game/core/Records.h"

using namespace game;

namespace {

// Every value of an enumeration survives number -> value -> number and value -> name -> value.
template <class E, class FromInt, class Parse>
void ExpectRoundTrips(std::initializer_list<E> values, FromInt fromInt, Parse parse) {
    for (E value : values) {
        const auto number = static_cast<int32_t>(value);
        // An assertion rather than an expectation, because the next line dereferences the
        // optional. It returns from this helper only, so the calling test still goes on to its
        // next enumeration.
        ASSERT_TRUE(fromInt(number).has_value()) << number;
        EXPECT_EQ(*fromInt(number), value);
        const std::string_view name = ToString(value);
        ASSERT_FALSE(name.empty()) << number;
        ASSERT_TRUE(parse(name).has_value()) << name;
        EXPECT_EQ(*parse(name), value);
    }
}

}  // namespace

// The numbers are written out because a round trip would still pass if two values had swapped
// theirs. The holes count as well: 3 is Explosion while 2 is nothing, and 9 is FireAiming while 5
// is nothing.
TEST(Enums, NumbersWithGapsKeepTheirMeaning) {
    EXPECT_EQ(DamageCauseFromInt(3), DamageCause::Explosion);
    EXPECT_FALSE(DamageCauseFromInt(2).has_value());
    EXPECT_EQ(PlayerFPStateFromInt(9), PlayerFPState::FireAiming);
    EXPECT_FALSE(PlayerFPStateFromInt(5).has_value());
    EXPECT_EQ(SeverRegionCodeFromInt(4), SeverRegionCode::none);
    // "none" is a value of its own with number 4, so parsing it must give a filled optional and
    // not the empty one that means failure.
    EXPECT_EQ(ParseSeverRegionCode("none"), SeverRegionCode::none);
    EXPECT_EQ(static_cast<int>(SeverRegionCode::au), 5);
    EXPECT_FALSE(LobbyJoinMethodFromInt(0).has_value());
    EXPECT_EQ(LobbyJoinMethodFromInt(1), LobbyJoinMethod::DirectToMap);
    EXPECT_EQ(LobbyJoinMethodFromInt(2), LobbyJoinMethod::WaitingRoom);

    ExpectRoundTrips({DamageCause::Player, DamageCause::Bot, DamageCause::Explosion, DamageCause::FallDamage,
                      DamageCause::Self, DamageCause::Map, DamageCause::Fire},
                     DamageCauseFromInt, ParseDamageCause);
    ExpectRoundTrips({PlayerFPState::Idle, PlayerFPState::Firing, PlayerFPState::Reloading, PlayerFPState::Aiming,
                      PlayerFPState::Running, PlayerFPState::FireAiming},
                     PlayerFPStateFromInt, ParsePlayerFPState);
    ExpectRoundTrips({SeverRegionCode::eu, SeverRegionCode::us, SeverRegionCode::asia, SeverRegionCode::jp,
                      SeverRegionCode::none, SeverRegionCode::au, SeverRegionCode::usw, SeverRegionCode::sa,
                      SeverRegionCode::cae, SeverRegionCode::kr, SeverRegionCode::in, SeverRegionCode::ru,
                      SeverRegionCode::rue},
                     SeverRegionCodeFromInt, ParseSeverRegionCode);
    ExpectRoundTrips({LobbyJoinMethod::DirectToMap, LobbyJoinMethod::WaitingRoom}, LobbyJoinMethodFromInt,
                     ParseLobbyJoinMethod);
    ExpectRoundTrips({GameMode::TDM, GameMode::FFA, GameMode::CTF, GameMode::SND, GameMode::CP, GameMode::GR,
                      GameMode::LSM, GameMode::ELIM, GameMode::DM},
                     GameModeFromInt, ParseGameMode);
    ExpectRoundTrips({Team::None, Team::Team1, Team::Team2, Team::All}, TeamFromInt, ParseTeam);
    ExpectRoundTrips({RoundStyle::Rounds, RoundStyle::OneMacht}, RoundStyleFromInt, ParseRoundStyle);
}

TEST(Enums, NamesAreExactAndCaseSensitive) {
    EXPECT_FALSE(ParseGameMode("tdm").has_value());
    EXPECT_FALSE(ParseTeam("team1").has_value());
    EXPECT_EQ(ToString(RoundStyle::OneMacht), "OneMacht");
    // 2 is a hole in DamageCause, so the cast makes a value without a name.
    EXPECT_EQ(ToString(static_cast<DamageCause>(2)), "");
}

TEST(Enums, StoredNumbersOutsideTheEnumerationAreRefused) {
    // Numbers come from stored settings and room properties: any 64-bit value may arrive.
    for (int64_t number : std::initializer_list<int64_t>{-1, 9, 4294967296 /* 0 in 32 bits */, INT64_MIN, INT64_MAX}) {
        // 4294967296 is 2 to the power 32. Cut down to 32 bits it would turn into 0, so the range
        // check has to see the full 64-bit number before any narrowing.
        EXPECT_FALSE(GameModeFromInt(number).has_value()) << number;
        EXPECT_FALSE(TeamFromInt(number).has_value()) << number;
    }
    EXPECT_FALSE(AIAgentStateFromInt(6).has_value());
    EXPECT_FALSE(ParseGameMode("").has_value());
    EXPECT_FALSE(ParseGameMode("TDM ").has_value());
    EXPECT_EQ(ToString(static_cast<Team>(7)), "");
}

TEST(Records, PartlyFilledDamageDataKeepsItsDefaults) {
    // Only GunID and isHeadShot are assigned below. Everything else must come from the struct's
    // own initialisers, including a damage of 10 rather than 0.
    DamageData data;
    data.GunID = 4;
    data.isHeadShot = true;
    EXPECT_FLOAT_EQ(data.Damage, 10.0f);
    EXPECT_TRUE(data.From.empty());
    EXPECT_EQ(data.Direction, engine::Vector3::zero());
    EXPECT_EQ(data.Cause, DamageCause::Player);
    EXPECT_TRUE(data.Actor.isNone());
}

TEST(Records, MessageKillFeedLineCarriesOnlyItsText) {
    KillFeed line;
    // Only the type and the text are set, so the names, the team and the headshot flag have to
    // start out neutral.
    line.messageType = KillFeedMessageType::Message;
    line.Message = "Joined in the match";
    EXPECT_TRUE(line.Killer.empty());
    EXPECT_TRUE(line.Killed.empty());
    EXPECT_EQ(line.KillerTeam, Team::None);
    EXPECT_FALSE(line.HeadShot);
}

TEST(Records, HitBoxAndShotDefaults) {
    BodyHitBox box;
    EXPECT_FLOAT_EQ(box.DamageMultiplier, 1.0f);
    // The default bone is number 0 and Head is number 10, so a hit box that was not set up does
    // not pass for a head.
    EXPECT_EQ(static_cast<int>(box.Bone), 0);
    EXPECT_EQ(static_cast<int>(engine::HumanBodyBones::Head), 10);
    EXPECT_FALSE(box.collider);
    BulletData shot;
    EXPECT_FLOAT_EQ(shot.Damage, 0.0f);
    EXPECT_FALSE(shot.isNetwork);
    EXPECT_TRUE(shot.WeaponName.empty());
}

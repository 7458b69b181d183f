#pragma once
// The small records components hand each other: one hit, one shot, one kill-feed line, one local kill, one
// weapon pick-up, one hit box. Plain data; each producer fills a fresh one field by field.
#include <string>

#include "engine/animation/HumanBodyBones.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "game/core/Enums.h"
#include "realtime/scene/NetworkPlayer.h"

namespace engine {
class Collider;
class GameObject;
}  // namespace engine

namespace game {

/// One hit on a player or a bot.
struct DamageData {
    float Damage = 10.0f;  // hit points, after the hit box's multiplier
    std::string From;      // attacker's name as the kill feed shows it
    DamageCause Cause = DamageCause::Player;
    engine::Vector3 Direction = engine::Vector3::zero();  // world position the damage came from
    bool isHeadShot = false;
    int GunID = 0;                  // index into the weapon table
    realtime::NetworkPlayer Actor;  // the client that caused it; none for bot bullets
};

/// The settings of one shot, handed by a weapon to the bullet or projectile it spawns. Consumers copy the
/// fields at set-up: a weapon refills its one instance before every shot.
struct BulletData {
    std::string WeaponName;
    float Damage = 0.0f;                                 // 0 on remote copies of shots
    engine::Vector3 Position = engine::Vector3::zero();  // shooter's root position at firing time
    float ImpactForce = 0.0f;
    float MaxSpread = 0.0f;  // largest random deviation per axis
    float Spread = 0.0f;     // factor on the random deviation
    float Speed = 0.0f;      // m/s
    float LifeTime = 0.0f;   // weapon range; projectiles use it as their life limit
    int WeaponID = 0;
    bool isNetwork = false;  // visual copy of a remote shot: no damage
};

/// One line of the kill feed.
struct KillFeed {
    std::string Killer;
    std::string Killed;
    std::string Message;
    bool HeadShot = false;
    int GunID = 0;
    Team KillerTeam = Team::None;
    engine::Color KillerColor;  // unfilled: the display colours by KillerTeam
    engine::Color KilledColor;  // unfilled
    float TimeToShow = 0.0f;    // unfilled
    KillFeedMessageType messageType = KillFeedMessageType::WeaponKillEvent;
};

/// A kill scored by the local player.
struct KillInfo {
    std::string Killer;
    std::string Killed;
    std::string KillMethod;  // weapon name
    bool byHeadShot = false;
};

/// One weapon picked up from the ground by the local player.
struct GunPickUpData {
    int ID = 0;  // weapon identifier
    engine::Ref<engine::GameObject> ItemObject;
    float Value1 = 0.0f;  // spare
    int Clips = 0;        // reserve ammunition
    int Bullets = 0;      // rounds in the magazine
};

/// Configuration of one hit box of a player body.
struct BodyHitBox {
    std::string Name;
    engine::HumanBodyBones Bone = engine::HumanBodyBones::Hips;  // Head (10) makes every hit a head shot
    float DamageMultiplier = 1.0f;
    engine::Ref<engine::Collider> collider;
};

}  // namespace game

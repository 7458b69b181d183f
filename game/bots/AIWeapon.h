#pragma once
#include <string>

#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace game {

/// One weapon a bot can carry, authored on the bot template. The shot's name, type and reach come from the
/// weapon table's record `GunID`; the bot's own magazine, pace and damage are kept here.
struct AIWeapon {
    std::string Name;
    int GunID = 0;
    int Bullets = 30;                   // magazine
    float AttackRate = 3.0f;            // s between two shots
    float Damage = 20.0f;               // one bullet
    std::string BulletName = "bullet";  // key of the bullet in the object pool
    engine::Ref<engine::GameObject> WeaponObject;
    engine::Ref<engine::Transform> FirePoint;
};

}  // namespace game

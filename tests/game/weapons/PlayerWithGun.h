#pragma once
// Test scaffolding shared by the gun tests: a player root carrying a holder component, its camera, and a
// weapon object with an hv_Gun, created inside the caller's construction scope.
#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "game/weapons/Gun.h"

namespace hvtest {

template <class Holder>
struct PlayerWithGun {
    Holder* holder = nullptr;
    engine::GameObject* weapon = nullptr;
    game::hv_Gun* gun = nullptr;
};

/// Holder needs a `camera` field (engine::Camera*).
template <class Holder>
PlayerWithGun<Holder> CreatePlayerWithGun(int gunID, int bulletsPerClip, int numberOfClips) {
    PlayerWithGun<Holder> out;
    engine::GameObject& root = engine::GameObject::Create("Player");
    out.holder = &root.AddComponent<Holder>();
    engine::GameObject& cam = engine::GameObject::Create("PlayerCamera");
    cam.transform().SetParent(&root.transform());
    out.holder->camera = &cam.AddComponent<engine::Camera>();
    engine::GameObject& weapon = engine::GameObject::Create("Weapon");
    weapon.transform().SetParent(&root.transform());
    out.weapon = &weapon;
    out.gun = &weapon.AddComponent<game::hv_Gun>();
    out.gun->GunID = gunID;
    out.gun->bulletsPerClip = bulletsPerClip;
    out.gun->numberOfClips = numberOfClips;
    return out;
}

}  // namespace hvtest

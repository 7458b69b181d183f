#pragma once
#include <string>

#include "game/core/Enums.h"

namespace game {

/// What a third-person weapon needs from the remote player that carries it, found on the player's root
/// object: the player network component implements it by handing the call to the body's animations.
class NetworkWeaponBody {
public:
    /// Switches the body's animation set (the animator's "GunType") to weapon type `type`.
    virtual void SetNetworkWeapon(GunType type) = 0;
    /// Plays the body's fire animation state `state` from its start on animator layer `layer`.
    virtual void PlayFireAnimation(const std::string& state, int layer) {
        (void)state;
        (void)layer;
    }

protected:
    ~NetworkWeaponBody() = default;
};

}  // namespace game

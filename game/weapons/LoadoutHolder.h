#pragma once
#include <functional>

namespace game {

class hv_Gun;

/// What the loadout manager needs of the player that carries it: implemented by a component on the player
/// root and looked up there with GetComponent<LoadoutHolder>(). It gathers the player's network sync (the
/// weapon-blocked flag), the match state at spawn and the weapons' quick attacks.
class LoadoutHolder {
public:
    /// Records the weapon-blocked flag on the player's network sync and sends "RPCSetWBlocked" to the others.
    virtual void SetWeaponBlocked(bool blocked) = 0;
    /// The match is waiting for players and this player has not entered the game yet (sampled at spawn).
    virtual bool WaitingForMatch() const { return false; }
    /// Runs the knife's quick attack and calls `done` when its animation has played.
    virtual void QuickKnife(hv_Gun& knife, std::function<void()> done) = 0;
    /// Throws one grenade from `grenade` and calls `done` once the projectile has left the hand.
    virtual void QuickGrenade(hv_Gun& grenade, std::function<void()> done) = 0;

protected:
    ~LoadoutHolder() = default;
};

}  // namespace game

#pragma once

namespace game {

/// What the loadout manager needs of the player that carries it: implemented by a component on the player
/// root and looked up there with GetComponent<LoadoutHolder>(). It gathers the player's network sync (the
/// weapon-blocked flag) and the match state at spawn.
class LoadoutHolder {
public:
    /// Records the weapon-blocked flag on the player's network sync and sends "RPCSetWBlocked" to the others.
    virtual void SetWeaponBlocked(bool blocked) = 0;
    /// The match is waiting for players and this player has not entered the game yet (sampled at spawn).
    virtual bool WaitingForMatch() const { return false; }

protected:
    ~LoadoutHolder() = default;
};

}  // namespace game

#pragma once
#include "game/core/Enums.h"

namespace engine {
class Camera;
}

namespace game {

/// What a first-person weapon needs of the player that carries it: implemented by a component on the player
/// root and looked up there with GetComponent<GunHolder>(). It gathers the parts of the movement controller,
/// the player settings, the loadout manager and the player's network sync that the gun reads or drives.
class GunHolder {
public:
    /// Body state of the first-person controller.
    virtual PlayerState ControllerState() const = 0;
    /// Extra field of view the controller adds while running.
    virtual float RunFov() const { return 0.0f; }
    /// The player's camera; null when the player has none.
    virtual engine::Camera* PlayerCamera() = 0;

    /// The player has a loadout manager (head reload animation, switch sound).
    virtual bool HasLoadout() const { return false; }
    /// Sets the head reload animation state (0 rest, 1 start, 2 end, 3 insert).
    virtual void HeadAnimation(int state) { (void)state; }
    /// The loadout manager's fire-mode switch sound.
    virtual void PlaySwitchSound() {}

    /// The kick of one shot, handed to the player's recoil: `amount` of kick, recovered at `speed`.
    virtual void Recoil(float amount, float speed) {
        (void)amount;
        (void)speed;
    }

    /// Hands the weapon state to the player's network sync, which streams it to the other clients; false when
    /// the player has no network sync component.
    virtual bool ReportFPState(PlayerFPState state) {
        (void)state;
        return false;
    }

protected:
    ~GunHolder() = default;
};

}  // namespace game

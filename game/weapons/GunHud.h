#pragma once
#include <string>

namespace game {

class hv_Gun;

/// The parts of the in-match interface a first-person weapon drives: the crosshair, the ammunition display,
/// the fire-mode label and the left-side notifier. Implemented by one component in the scene and found with
/// FindObjectOfType<GunHud>(); a gun without one shows nothing.
class GunHud {
public:
    /// Shows the weapon's ammunition and type.
    virtual void UpdateWeaponState(const hv_Gun& gun) = 0;
    /// Crosshair style: 0 default, 1 knife, 2 shotgun, 3 grenade.
    virtual void ChangeCrosshair(int style) = 0;
    virtual void BlockCrosshair(bool blocked) = 0;
    virtual void CrosshairOnAim(bool aiming) = 0;
    /// The crosshair's reaction to one shot or knife attack.
    virtual void CrosshairOnFire() {}
    /// The drawn weapon's spread each frame, between its bounds, for the crosshair's opening.
    virtual void CrosshairSpread(float spread, float baseSpread, float maxSpread) {
        (void)spread;
        (void)baseSpread;
        (void)maxSpread;
    }
    virtual void SetFireTypeText(const std::string& text) = 0;
    virtual void AddLeftNotifier(const std::string& text) = 0;

protected:
    ~GunHud() = default;
};

}  // namespace game

#pragma once

namespace game {

/// The weapon animation a first-person weapon drives: implemented by a component among the weapon object's
/// children and looked up with GetComponentInChildren<GunAnimation>(true). A weapon without one draws at
/// once, reloads on the timer alone, has no hide animation and throws without waiting for a throw mark.
class GunAnimation {
public:
    /// Starts the draw animation; returns its length in seconds.
    virtual float DrawWeapon() = 0;
    virtual void HideWeapon() = 0;
    /// Whole-magazine reload animation over `time` seconds.
    virtual void Reload(float time) = 0;
    /// Round-by-round reload of `rounds` rounds: calls back the gun's PlayReloadAudio, AddBullet(1) after each
    /// insert and FinishReload() at the end.
    virtual void SplitReload(float time, int rounds) = 0;
    /// Stops a round-by-round reload after the round being inserted.
    virtual void CancelReload() = 0;
    /// Fire animation of one shot, hip or aimed; returns its length in seconds.
    virtual float Fire() { return 0.0f; }
    virtual float AimFire() { return 0.0f; }
    /// Knife attack animation (`quick` for the quick knife); returns its length in seconds.
    virtual float KnifeFire(bool quick) {
        (void)quick;
        return 0.0f;
    }
    /// Throw animation (`fast` for the quick grenade); returns its length in seconds. A weapon that throws by
    /// animation releases its projectile when this animation passes its "ThrowGrenade" mark.
    virtual float FireGrenade(bool fast) {
        (void)fast;
        return 0.0f;
    }
    /// Seconds of the draw animation.
    virtual float GetDrawLenght() const { return 0.0f; }
    /// Seconds of the draw plus the aimed fire animation (what a quick grenade waits for).
    virtual float GetFirePlusDrawLenght() const { return 0.0f; }

protected:
    ~GunAnimation() = default;
};

}  // namespace game

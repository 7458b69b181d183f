#pragma once

namespace game {

/// The weapon animation a first-person weapon drives: implemented by a component among the weapon object's
/// children and looked up with GetComponentInChildren<GunAnimation>(true). A weapon without one draws at
/// once, reloads on the timer alone and has no hide animation.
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

protected:
    ~GunAnimation() = default;
};

}  // namespace game

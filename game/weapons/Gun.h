#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationEvent.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/routines/Routine.h"
#include "game/core/Enums.h"
#include "game/core/Multicast.h"
#include "game/core/Records.h"
#include "game/weapons/GunBase.h"

namespace game {

class GunAnimation;
class GunHolder;
class GunHud;
class GunShotSync;
class hv_GunManager;
class hv_WeaponBob;
class hv_WeaponSway;
struct ShakerPresent;

/// The local player's first-person weapon: one per carried weapon object under the player's weapon holder,
/// drawn and put away by the loadout manager. It keeps the magazine and the reserve in the client's
/// ammunition mode, reloads a whole magazine on a timer or round by round through the weapon animation,
/// aims, switches its fire mode, fires in the mode of its family and reports its state and its shots for the
/// other clients.
///
/// Ammunition: in Clips mode numberOfClips counts spare magazines and a reload pays one magazine and fills the
/// magazine (the rounds left in it are lost); in Bullets mode numberOfClips counts loose rounds (the
/// configured value is turned into rounds once, at the first set-up) and a reload moves only the missing
/// rounds from the reserve.
///
/// Each shot hands its feel on as data: the kick to the holder's recoil, the shake preset to the event hub's
/// camera shake, the shot to the crosshair; the muzzle flash is an effect from the pool.
class hv_Gun : public hv_GunBase, public engine::AnimationReceiver {
public:
    HV_MANAGED_HOOKS(hv_Gun)

    bool SoundReloadByAnim = false;
    std::shared_ptr<engine::AudioClip> TakeSound;
    std::shared_ptr<engine::AudioClip> FireSound;
    std::shared_ptr<engine::AudioClip> DryFireSound;
    std::shared_ptr<engine::AudioClip> ReloadSound;
    std::shared_ptr<engine::AudioClip> ReloadSound2;
    std::shared_ptr<engine::AudioClip> ReloadSound3;
    std::string BulletName = "bullet";
    engine::Vector3 AimPosition = engine::Vector3::zero();
    engine::Vector3 DefaultPos = engine::Vector3::zero();
    engine::Vector3 CurrentPos = engine::Vector3::zero();
    bool CanAim = false;
    bool useSmooth = true;
    float AimSmooth = 0.0f;
    float AimFog = 50.0f;
    float DefaultFog = 0.0f;
    float CurrentFog = 0.0f;
    bool CanAuto = true;
    bool CanSemi = true;
    bool CanSingle = true;
    int pelletsPerShot = 10;
    float delayForSecondFireSound = 0.45f;
    int roundsPerBurst = 3;
    float lagBetweenShots = 0.5f;
    bool isBursting = false;
    bool ThrowByAnimation = false;
    int impactForce = 50;
    float bulletSpeed = 200.0f;
    bool AutoReload = true;
    bool SplitReloadAnimation = false;
    int bulletsPerClip = 50;
    int numberOfClips = 5;
    int maxNumberOfClips = 10;
    float DelayFire = 0.85f;
    float baseSpread = 1.0f;
    float maxSpread = 4.0f;
    float spreadPerSecond = 0.2f;
    float spread = 0.0f;
    float decreaseSpreadPerSec = 0.5f;
    float AimSwayAmount = 0.01f;
    float DeafultSmoothSway_ = 0.0f;  // the holder's sway smoothness, captured at the first set-up
    float DefaultSpreat = 0.0f;
    float DefaultMaxSpread = 0.0f;
    bool isReloading = false;
    float nextFireTime = 0.0f;
    float RecoilAmount = 5.0f;
    float RecoilSpeed = 2.0f;
    bool m_enable = true;
    bool activeGrenade = true;
    bool alreadyKnife = false;
    engine::Ref<engine::AudioSource> Source;
    bool BlockAimFoV = false;
    bool inReloadMode = false;
    AmmunitionType AmmoType = AmmunitionType::Bullets;
    engine::Ref<engine::Camera> PlayerCamera;
    engine::Ref<engine::AudioSource> FireSource;
    bool CanFire = false;
    bool isInitialized = false;
    PlayerFPState FPState = PlayerFPState::Idle;
    bool grenadeFired = false;
    /// The fire mode the weapon fires in: the record's Type at set-up, then what the fire-mode switch chose.
    GunType fireMode = GunType::Machinegun;
    /// The device reports on-screen controls (always on the phone build): no aim input, and the input step
    /// never marks the weapon as firing.
    bool isMobile = true;
    /// Projectile template a Grenade weapon throws (a new instance per throw, not pooled).
    std::string grenade;
    engine::Ref<engine::Transform> muzzlePoint;    // the camera stands in when missing
    std::shared_ptr<engine::AudioClip> shell;      // played on FireSource for each ejected case
    std::string muzzleFlash = "muzzleflash";       // pool name of the flash effect shown at the muzzle; empty: none
    std::shared_ptr<ShakerPresent> shakerPresent;  // camera shake preset of one shot; null: the default
    BulletData BulletSettings;
    engine::Vector3 firePosition = engine::Vector3::zero();
    engine::Quaternion fireRotation = engine::Quaternion::identity();
    engine::RaycastHit hit;
    engine::Ref<engine::GameObject> instancedBullet;

    /// One-time set-up; does nothing the second time.
    void Initialized();
    /// Refills the magazine, points the weapon at its record and captures the rest pose and camera data
    /// (`initial` false only for the call from Initialized).
    void Setup(bool initial);

    /// Takes one round for a shot: true when the shot may go. Knives never spend rounds; an empty magazine
    /// gives false and stays at 0.
    bool SpendRound();

    /// Starts the reload after `delay` seconds unless one is pending or running.
    void Reload(float delay);
    /// The reload button: Reload(0.2) when m_CanReload().
    void OnReload();
    /// Asks the weapon animation to stop a round-by-round reload after the round being inserted.
    void CancelReloading();
    // The weapon animation's round-by-round reload calls these.
    void AddBullet(int count);
    void FinishReload();
    void PlayReloadAudio(int part);

    /// The per-frame input decision: fire, reload and fire-mode keys, aim button.
    void InputUpdate();
    /// A fire button press: fires once as for a press of the fire key.
    void OnFire();
    /// Fire all shots due now, in the routine of the family.
    void MachineGun_Fire();
    void Sniper_Fire();
    void ShotGun_Fire();
    /// Starts a throw (nothing while one is under way or before the fire rate has passed).
    void GrenadeFire(bool fastFire);
    /// Knife attack (no rounds spent); returns the attack animation's length, 0 without one or when no attack was
    /// due.
    float Knife_Fire(bool quickFire);
    /// The quick knife, on the knife the loadout manager has just drawn: one attack, then `callBack` once the
    /// attack animation has played, then the knife is put away.
    void FastKnifeFire(std::function<void()> callBack);
    /// The quick grenade, run on the loadout manager (the grenade weapon's own routines end when it is put away):
    /// one throw from the grenade weapon just drawn; once the projectile has left the hand, one grenade from the
    /// reserve into the magazine, `callBack`, and the weapon is put away.
    engine::Routine FastGrenadeFire(std::function<void()> callBack);
    /// The throw mark of the weapon animation ("ThrowGrenade"): releases a throw started by GrenadeFire on a weapon
    /// that throws by animation. A mark without a pending throw does nothing.
    void OnThrowEvent();
    void OnAnimationEvent(const engine::AnimationEvent& event) override;
    /// Shots are allowed: the loadout manager reports the match started (a weapon without one is not held back).
    bool GameStarted() const;
    /// Spawns one bullet from the pool and announces it.
    void FireOneShot();
    /// Spawns the thrown projectile with angular velocity `angular`.
    void FireOneProjectile(const engine::Vector3& angular);
    /// Spawn pose of a bullet into `position` and `rotation`; returns the aim point.
    engine::Vector3 GetBulletPosition(engine::Vector3& position, engine::Quaternion& rotation);
    void CancelFiring() { isFiring = false; }
    /// One frame of spread: grows while firing (half as fast crouched), shrinks otherwise, within its bounds.
    void UpdateSpread();

    /// Put-away, called by the loadout manager before it disables the weapon.
    void DisableWeapon(bool isFastKill);
    /// Ends the draw: aiming and firing allowed, an interrupted reload resumed.
    void DrawComplete();
    void OnPickUpAmmo(int bullets, int t_clips, int projectiles);
    /// Stops the weapon for good.
    void OnRoundEnd();
    void SetToAim();
    void UpdateUI();

    /// Applies the aim input of a non-touch device: the secondary pointer button is held.
    void ApplyAimInput(bool secondaryHeld);
    /// The aim step of a frame: target pose, field of view and spread bounds.
    void Aim();
    /// Works out FPState and hands it to the player's network sync.
    void SyncState();
    PlayerFPState ComputeFPState() const;

    /// The fire-mode switch (for Machinegun, Burst and Pistol weapons): the next allowed mode, the label and
    /// the switch sound.
    void ChangeTypeFire();
    void SetFireTypeName();
    /// "AUTO", "SEMI", "SINGLE" or "--" for the current fire mode.
    std::string_view FireTypeName() const;

    bool m_CanFire() const;
    bool FireWhileRun() const;
    bool m_CamAim() const;
    bool m_CanReload() const;
    bool FireRatePassed() const;
    /// The reserve in whole magazines (0 for a weapon without a magazine size).
    int GetCompactClips() const;
    /// A reload has been asked for and has not ended yet (also during its start delay).
    bool ReloadInProgress() const { return isReloading || m_reloadPending; }

    GunAnimation* Animat() const;
    GunHolder* Holder() const;
    GunShotSync* ShotSync() const;
    /// The loadout manager on the player root; null for a weapon outside a loadout.
    hv_GunManager* Manager() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    engine::Routine ReloadRoutine(float delay);
    engine::Routine ReloadSoundIE();
    engine::Routine Burst_Fire();
    engine::Routine ThrowGrenade(bool fastFire, bool useDelay);
    engine::Routine DelayFireSound();
    engine::Routine KnifeRelease();
    engine::Routine IEFastKnife(std::function<void()> callBack);
    /// Kick, camera shake and muzzle flash of one shot (the flash only unaimed unless `flashWhenAimed`).
    void ShotEffects(bool flashWhenAimed);
    void Kick();
    void Shake();
    void PlayMuzzleFlash();
    void KnifeStrike();
    /// Runs the routine of the weapon family for one press (Machinegun fires only while held).
    void FireOnPress();
    /// Dry-fire sound and the cancel of a round-by-round reload, for a press that cannot fire.
    void HandleBlockedFire(bool pressed);
    /// Step 1 of the fire-rate gate: after a pause one shot goes at once.
    void ResumeCadence(float now);
    /// What every firearm shot does after its bullet: spends the round and refreshes the display.
    void AfterShot();
    void AutoReloadAfterShot(float delay);
    void PlayFireAudio();
    void Play(engine::AudioSource* source, const std::shared_ptr<engine::AudioClip>& clip);
    bool Crouching() const { return ControllerState() == PlayerState::Crouching; }
    /// Moves rounds into the magazine at the end of a whole-magazine reload.
    void FillMagazine();
    void EndReload();
    /// Drops a pending reload and turns a running one into inReloadMode.
    void InterruptReload();
    void FetchPlayerCamera();
    /// The holder's bob and sway among the player's objects, and the sway's unaimed smoothness.
    void FetchWeaponFeel();
    /// Damps the holder's bob and sway while `aimed`, restores them otherwise.
    void ApplyAimFeel(bool aimed);
    /// The in-match interface, looked up when the weapon is set up and on every draw (a search per shot would
    /// walk the whole scene).
    GunHud* Hud() const;
    void FetchHud();
    PlayerState ControllerState() const;
    void Play(const std::shared_ptr<engine::AudioClip>& clip);

    bool m_reloadPending = false;
    bool m_fastThrow = false;              // the throw waiting for the animation's mark is a quick grenade
    engine::Ref<engine::Behaviour> m_hud;  // the component implementing GunHud
    bool m_restPoseCaptured = false;
    bool m_fogCaptured = false;
    engine::Ref<hv_WeaponBob> m_bob;
    engine::Ref<hv_WeaponSway> m_sway;
    SubscriptionId m_kitAmmoSub = 0;
    SubscriptionId m_roundEndSub = 0;
};

}  // namespace game

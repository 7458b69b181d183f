#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/routines/Routine.h"
#include "game/core/Enums.h"
#include "game/core/Multicast.h"
#include "game/weapons/GunBase.h"

namespace game {

class GunAnimation;
class GunHolder;
class GunHud;

/// The local player's first-person weapon: one per carried weapon object under the player's weapon holder,
/// drawn and put away by the loadout manager. It keeps the magazine and the reserve in the client's
/// ammunition mode, reloads a whole magazine on a timer or round by round through the weapon animation,
/// aims, switches its fire mode and reports its state for the other clients. Firing spends rounds through
/// SpendRound().
///
/// Ammunition: in Clips mode numberOfClips counts spare magazines and a reload pays one magazine and fills the
/// magazine (the rounds left in it are lost); in Bullets mode numberOfClips counts loose rounds (the
/// configured value is turned into rounds once, at the first set-up) and a reload moves only the missing
/// rounds from the reserve.
class hv_Gun : public hv_GunBase {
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

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    engine::Routine ReloadRoutine(float delay);
    engine::Routine ReloadSoundIE();
    /// Moves rounds into the magazine at the end of a whole-magazine reload.
    void FillMagazine();
    void EndReload();
    /// Drops a pending reload and turns a running one into inReloadMode.
    void InterruptReload();
    void FetchPlayerCamera();
    GunHud* Hud() const;
    PlayerState ControllerState() const;
    void Play(const std::shared_ptr<engine::AudioClip>& clip);

    bool m_reloadPending = false;
    bool m_restPoseCaptured = false;
    bool m_fogCaptured = false;
    SubscriptionId m_kitAmmoSub = 0;
    SubscriptionId m_roundEndSub = 0;
};

}  // namespace game

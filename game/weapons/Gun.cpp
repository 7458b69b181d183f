#include "game/weapons/Gun.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/audio/AudioSource.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/core/EventHandler.h"
#include "game/core/GameTexts.h"
#include "game/weapons/GunAnimation.h"
#include "game/weapons/GunHolder.h"
#include "game/weapons/GunHud.h"

namespace game {

namespace {

constexpr float ResumeReloadDelay = 0.2f;  // s before a reload asked for by the button or a draw starts
constexpr float ReloadSoundTail = 0.65f;   // s after the last reload sound before the head animation rests

}  // namespace

void hv_Gun::Awake() {
    hv_GunBase::Awake();
    DefineInvokable("DrawComplete", [this] { DrawComplete(); });
    Initialized();
}

void hv_Gun::Initialized() {
    if (isInitialized) return;
    if (!FireSource) {
        auto& emitter = gameObject().AddComponent<engine::AudioSource>();
        emitter.setPlayOnAwake(false);
        FireSource = engine::Ref<engine::AudioSource>(emitter);
    }
    if (auto* source = GetComponent<engine::AudioSource>()) Source = engine::Ref<engine::AudioSource>(*source);
    FetchPlayerCamera();
    DefaultSpreat = baseSpread;
    DefaultMaxSpread = maxSpread;
    if (const hv_GameData* data = GetGameData()) AmmoType = data->AmmoType;
    if (GunHud* hud = Hud()) hud->BlockCrosshair(false);
    Setup(false);
    isInitialized = true;
}

void hv_Gun::Setup(bool initial) {
    bulletsLeft = bulletsPerClip;
    // The rest pose and field of view are taken once: later set-ups (pick-ups) may come while the weapon is
    // aimed or the player runs, and would keep the aimed pose or the running field of view.
    if (!m_restPoseCaptured) {
        DefaultPos = transform().localPosition();
        m_restPoseCaptured = true;
    }
    FetchPlayerCamera();
    if (!m_fogCaptured && PlayerCamera) {
        DefaultFog = PlayerCamera->fieldOfView();
        m_fogCaptured = true;
    }
    if (!initial && AmmoType == AmmunitionType::Bullets) numberOfClips *= bulletsPerClip;
    CanAim = true;
    hv_GameData* data = GetGameData();
    SetInfo(data ? &data->GetWeapon(GunID) : nullptr);
    fireMode = Info().Type;
}

bool hv_Gun::SpendRound() {
    if (fireMode == GunType::Knife) return true;
    if (bulletsLeft <= 0) return false;
    --bulletsLeft;
    return true;
}

void hv_Gun::OnEnable() {
    hv_GunBase::OnEnable();
    if (!isInitialized) return;
    Play(TakeSound);
    CanFire = false;
    UpdateUI();
    if (GunAnimation* animation = Animat())
        Invoke("DrawComplete", animation->DrawWeapon());
    else
        DrawComplete();
    m_kitAmmoSub = hv_EventHandler::OnKitAmmo().Add(
            *this, [this](int bullets, int clips, int projectiles) { OnPickUpAmmo(bullets, clips, projectiles); });
    m_roundEndSub = hv_EventHandler::OnRoundEnd().Add(*this, [this] { OnRoundEnd(); });
    if (GunHud* hud = Hud()) {
        switch (fireMode) {
        case GunType::Shotgun: hud->ChangeCrosshair(2); break;
        case GunType::Knife: hud->ChangeCrosshair(1); break;
        case GunType::Grenade: hud->ChangeCrosshair(3); break;
        default: hud->ChangeCrosshair(0); break;
        }
    }
    SetFireTypeName();
}

void hv_Gun::OnDisable() {
    hv_GunBase::OnDisable();
    hv_EventHandler::OnKitAmmo().Remove(m_kitAmmoSub);
    hv_EventHandler::OnRoundEnd().Remove(m_roundEndSub);
    m_kitAmmoSub = m_roundEndSub = 0;
    alreadyKnife = false;
    FetchPlayerCamera();
    if (isAiming && PlayerCamera) PlayerCamera->setFieldOfView(DefaultFog);
    StopAllCoroutines();
    // A draw that has not completed must not enable firing on the put-away weapon later.
    CancelInvoke("DrawComplete");
    InterruptReload();
    isAiming = false;
    isFiring = false;
    // A burst or throw stopped half-way would otherwise leave the weapon unable to fire again.
    isBursting = false;
    grenadeFired = false;
}

void hv_Gun::DisableWeapon(bool isFastKill) {
    CanAim = false;
    if (isReloading) {
        isReloading = false;
        inReloadMode = true;
    }
    CanFire = false;
    if (GunAnimation* animation = Animat()) animation->HideWeapon();
    if (GunHolder* holder = Holder(); holder && holder->HasLoadout()) holder->HeadAnimation(0);
    FetchPlayerCamera();
    if (PlayerCamera) PlayerCamera->setFieldOfView(DefaultFog);
    CancelInvoke("DrawComplete");
    if (!isFastKill) {
        StopAllCoroutines();
        InterruptReload();
    }
}

void hv_Gun::DrawComplete() {
    CanAim = true;
    CanFire = true;
    if (inReloadMode) Reload(ResumeReloadDelay);
}

void hv_Gun::OnUpdate() {
    if (!m_enable || !isInitialized) return;
    // The fire input step runs here, before aiming.
    Aim();
    SyncState();
}

void hv_Gun::Reload(float delay) {
    if (ReloadInProgress()) return;
    m_reloadPending = true;
    if (!StartCoroutine(ReloadRoutine(delay))) m_reloadPending = false;
}

void hv_Gun::OnReload() {
    if (m_CanReload()) Reload(ResumeReloadDelay);
}

engine::Routine hv_Gun::ReloadRoutine(float delay) {
    CanFire = false;
    isAiming = false;
    co_await engine::WaitForSeconds(delay);
    if (numberOfClips <= 0 && !inReloadMode) {
        EndReload();
        co_return;
    }
    isReloading = true;
    if (GunAnimation* animation = Animat()) {
        if (fireMode == GunType::Shotgun || SplitReloadAnimation) {
            const int rounds = std::max(0, std::min(numberOfClips, bulletsPerClip - bulletsLeft));
            animation->SplitReload(Info().ReloadTime, rounds);
            co_return;  // the animation ends the reload with FinishReload
        }
        animation->Reload(Info().ReloadTime);
    }
    if (!SoundReloadByAnim) StartCoroutine(ReloadSoundIE());
    // A resumed reload has paid its magazine already.
    if (AmmoType == AmmunitionType::Clips && !inReloadMode) numberOfClips -= 1;
    co_await engine::WaitForSeconds(Info().ReloadTime);
    FillMagazine();
    EndReload();
}

void hv_Gun::FillMagazine() {
    if (AmmoType == AmmunitionType::Clips) {
        bulletsLeft = bulletsPerClip;
        return;
    }
    const int moved = std::max(0, std::min(numberOfClips, bulletsPerClip - bulletsLeft));
    bulletsLeft += moved;
    numberOfClips -= moved;
}

void hv_Gun::EndReload() {
    UpdateUI();
    CanAim = true;
    isReloading = false;
    CanFire = true;
    inReloadMode = false;
    m_reloadPending = false;
}

void hv_Gun::InterruptReload() {
    if (isReloading) {
        isReloading = false;
        inReloadMode = true;
    }
    m_reloadPending = false;
}

engine::Routine hv_Gun::ReloadSoundIE() {
    const float t = Info().ReloadTime / 3.0f;
    GunHolder* holder = Holder();
    const bool withLoadout = holder && holder->HasLoadout();
    if (ReloadSound) {
        Play(ReloadSound);
        if (withLoadout) holder->HeadAnimation(1);
    }
    if (ReloadSound2) {
        if (fireMode == GunType::Shotgun) {
            const int repeats = bulletsPerClip - bulletsLeft;
            for (int i = 0; i < repeats; ++i) {
                co_await engine::WaitForSeconds(t / static_cast<float>(repeats) + 0.025f);
                Play(ReloadSound2);
            }
        } else {
            co_await engine::WaitForSeconds(t);
            Play(ReloadSound2);
        }
    }
    if (ReloadSound3) {
        co_await engine::WaitForSeconds(t);
        Play(ReloadSound3);
        if (withLoadout) holder->HeadAnimation(2);
    }
    co_await engine::WaitForSeconds(ReloadSoundTail);
    if (withLoadout) holder->HeadAnimation(0);
}

void hv_Gun::CancelReloading() {
    if (GunAnimation* animation = Animat()) animation->CancelReload();
}

void hv_Gun::AddBullet(int count) {
    if (AmmoType == AmmunitionType::Bullets) numberOfClips -= count;
    bulletsLeft += count;
    UpdateUI();
}

void hv_Gun::FinishReload() {
    if (AmmoType == AmmunitionType::Clips) numberOfClips -= 1;
    CanAim = true;
    isReloading = false;
    CanFire = true;
    inReloadMode = false;
    m_reloadPending = false;
}

void hv_Gun::PlayReloadAudio(int part) {
    if (SoundReloadByAnim) return;
    switch (part) {
    case 0: Play(ReloadSound); break;
    case 1: Play(ReloadSound2); break;
    case 2: Play(ReloadSound3); break;
    default: break;
    }
}

void hv_Gun::OnPickUpAmmo(int bullets, int t_clips, int projectiles) {
    if (fireMode == GunType::Knife) return;
    std::string message;
    if (AmmoType == AmmunitionType::Clips) {
        if (numberOfClips < maxNumberOfClips) numberOfClips = std::min(maxNumberOfClips, numberOfClips + t_clips);
    } else if (fireMode == GunType::Grenade) {
        numberOfClips += projectiles;
        message = fmt::format("+{} {}", projectiles, Info().Name);
    } else {
        const int rounds = bullets + t_clips * bulletsPerClip;
        numberOfClips += rounds;
        message = fmt::format("+{} {} Bullets", rounds, Info().Name);
    }
    if (GunHud* hud = Hud(); hud && !message.empty()) hud->AddLeftNotifier(message);
    UpdateUI();
}

void hv_Gun::OnRoundEnd() { m_enable = false; }

void hv_Gun::SetToAim() { transform().setLocalPosition(AimPosition); }

void hv_Gun::UpdateUI() {
    if (GunHud* hud = Hud()) hud->UpdateWeaponState(*this);
}

void hv_Gun::ApplyAimInput(bool secondaryHeld) {
    isAiming = secondaryHeld && m_CamAim() && fireMode != GunType::Knife && fireMode != GunType::Grenade;
}

void hv_Gun::Aim() {
    if (GunHud* hud = Hud()) hud->CrosshairOnAim(isAiming);
    if (!isAiming || isReloading) {
        CurrentPos = DefaultPos;
        CurrentFog = DefaultFog;
        baseSpread = DefaultSpreat;
        maxSpread = DefaultMaxSpread;
    } else {
        CurrentPos = AimPosition;
        CurrentFog = AimFog;
        const bool sniper = fireMode == GunType::Sniper;
        baseSpread = sniper ? 0.01f : DefaultSpreat * 0.5f;
        maxSpread = sniper ? 0.01f : DefaultMaxSpread * 0.5f;
    }
    const float step = engine::Time::deltaTime() * AimSmooth;
    engine::Transform& own = transform();
    own.setLocalPosition(useSmooth ? engine::Vector3::Lerp(own.localPosition(), CurrentPos, step)
                                   : engine::Vector3::MoveTowards(own.localPosition(), CurrentPos, step));
    if (BlockAimFoV || !PlayerCamera) return;
    const GunHolder* holder = Holder();
    const float target = CurrentFog + (holder ? holder->RunFov() : 0.0f);
    PlayerCamera->setFieldOfView(
            engine::Mathf::Lerp(PlayerCamera->fieldOfView(), target, useSmooth ? step * 3.0f : step));
}

PlayerFPState hv_Gun::ComputeFPState() const {
    if (isFiring && !isReloading) return isAiming ? PlayerFPState::FireAiming : PlayerFPState::Firing;
    if (isAiming && !isReloading) return PlayerFPState::Aiming;
    if (isReloading) return PlayerFPState::Reloading;
    if (ControllerState() == PlayerState::Running) return PlayerFPState::Running;
    return PlayerFPState::Idle;
}

void hv_Gun::SyncState() {
    GunHolder* holder = Holder();
    if (!holder) return;
    FPState = ComputeFPState();
    holder->ReportFPState(FPState);
}

void hv_Gun::ChangeTypeFire() {
    switch (fireMode) {
    case GunType::Machinegun:
        if (CanSemi)
            fireMode = GunType::Burst;
        else if (CanSingle)
            fireMode = GunType::Pistol;
        break;
    case GunType::Burst:
        if (CanSingle)
            fireMode = GunType::Pistol;
        else if (CanAuto)
            fireMode = GunType::Machinegun;
        break;
    case GunType::Pistol:
        if (CanAuto)
            fireMode = GunType::Machinegun;
        else if (CanSemi)
            fireMode = GunType::Burst;
        break;
    default: return;  // other families have a single mode
    }
    SetFireTypeName();
    if (GunHolder* holder = Holder()) holder->PlaySwitchSound();
}

std::string_view hv_Gun::FireTypeName() const {
    switch (fireMode) {
    case GunType::Machinegun: return hv_GameTexts::FireTypeAuto;
    case GunType::Burst: return hv_GameTexts::FireTypeSemi;
    case GunType::Shotgun:
    case GunType::Sniper:
    case GunType::Pistol: return hv_GameTexts::FireTypeSingle;
    default: return "--";
    }
}

void hv_Gun::SetFireTypeName() {
    if (GunHud* hud = Hud()) hud->SetFireTypeText(std::string(FireTypeName()));
}

bool hv_Gun::m_CanFire() const { return bulletsLeft >= 1 && CanFire && !ReloadInProgress() && FireWhileRun(); }

bool hv_Gun::FireWhileRun() const {
    const hv_GameData* data = GetGameData();
    return (data && data->CanFireWhileRunning) || ControllerState() != PlayerState::Running;
}

bool hv_Gun::m_CamAim() const { return CanAim && ControllerState() != PlayerState::Running; }

bool hv_Gun::m_CanReload() const {
    const bool ready = bulletsLeft < bulletsPerClip && numberOfClips > 0 && ControllerState() != PlayerState::Running &&
                       !ReloadInProgress();
    if (fireMode == GunType::Knife) return ready && engine::Time::time() <= nextFireTime;
    return ready;
}

bool hv_Gun::FireRatePassed() const { return engine::Time::time() - nextFireTime > Info().FireRate; }

int hv_Gun::GetCompactClips() const { return bulletsPerClip > 0 ? numberOfClips / bulletsPerClip : 0; }

GunAnimation* hv_Gun::Animat() const { return GetComponentInChildren<GunAnimation>(true); }

GunHolder* hv_Gun::Holder() const { return transform().root().gameObject().GetComponent<GunHolder>(); }

GunHud* hv_Gun::Hud() const { return engine::FindObjectOfType<GunHud>(); }

PlayerState hv_Gun::ControllerState() const {
    const GunHolder* holder = Holder();
    return holder ? holder->ControllerState() : PlayerState::Idle;
}

void hv_Gun::FetchPlayerCamera() {
    if (PlayerCamera) return;
    if (GunHolder* holder = Holder())
        if (engine::Camera* camera = holder->PlayerCamera()) PlayerCamera = engine::Ref<engine::Camera>(*camera);
}

void hv_Gun::Play(const std::shared_ptr<engine::AudioClip>& clip) {
    if (clip && Source && Source->isActiveAndEnabled()) Source->PlayOneShot(clip);
}

}  // namespace game

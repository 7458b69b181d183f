/*
 * Runs one first-person weapon from draw to put-away: input, firing, throws, knife, reload, aiming
 * and spread. Each frame OnUpdate reads input, moves the aim pose, reports the state and settles
 * the spread. The firing routines share nextFireTime as their cadence clock and take rounds
 * through SpendRound; shots go out as pooled bullets or spawned projectiles and are announced
 * through GunShotSync. A reload runs in a coroutine or, round by round, in the weapon animation,
 * and inReloadMode carries an interrupted one over to the next draw.
 */
#include "game/weapons/Gun.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Debug.h"
#include "engine/core/WorldRandom.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/core/EventHandler.h"
#include "game/core/GameInput.h"
#include "game/core/GameTexts.h"
#include "game/effects/ObjectPooling.h"
#include "game/match/GameManager.h"
#include "game/network/Extensions.h"
#include "game/weapons/BotDamageable.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Damageable.h"
#include "game/weapons/GunAnimation.h"
#include "game/weapons/GunHolder.h"
#include "game/weapons/GunHud.h"
#include "game/weapons/GunManager.h"
#include "game/weapons/GunShotSync.h"
#include "game/weapons/Projectile.h"
#include "game/weapons/WeaponBob.h"
#include "game/weapons/WeaponSway.h"
#include "realtime/scene/Network.h"
#include "realtime/scene/NetworkView.h"

namespace game {

namespace {

constexpr float ResumeReloadDelay = 0.2f;  // s before a reload asked for by the button or a draw starts
constexpr float ReloadSoundTail = 0.65f;   // s after the last reload sound before the head animation rests
constexpr float AutoReloadDelay = 0.2f;    // s after the last round before an automatic reload starts
constexpr float FiringHold = 0.12f;        // s a single press keeps the weapon marked as firing
constexpr float MuzzleAimDistance = 5.0f;  // closer hits leave from the camera, not the muzzle
// Distance ahead of the camera that is reported as the aim point when the view ray hits nothing or
// something too close to the muzzle.
constexpr float OpenSkyAimDistance = 100.0f;
// Length of a throw's angular velocity; only its axis is random.
constexpr float GrenadeSpin = 10.0f;
constexpr engine::KeyCode FireKey = engine::KeyCode::K;
constexpr engine::KeyCode ReloadKey = engine::KeyCode::R;
constexpr engine::KeyCode FireModeKey = engine::KeyCode::B;
constexpr int AimPointerButton = 1;
constexpr float KnifeReleaseTime = 0.5f;  // s an attack keeps the knife from starting another
constexpr float AimedShake = 0.5f;        // camera shake influence of an aimed shot (1 unaimed)
constexpr const char* ShotShakeKey = "fpweapon";
constexpr const char* ThrowMark = "ThrowGrenade";  // the weapon animation's mark that releases a throw
constexpr double QuickThrowGrace = 1.0;            // s a quick grenade waits past its animations for the throw mark
constexpr float AimedBobIntensity = 0.01f;         // of the holder's bob while aimed (1 unaimed)
constexpr float AimedSwaySmoothFactor = 2.5f;      // times the sway's unaimed smoothness while aimed

}  // namespace

void hv_Gun::Awake() {
    hv_GunBase::Awake();
    DefineInvokable("DrawComplete", [this] { DrawComplete(); });
    DefineInvokable("CancelFiring", [this] { CancelFiring(); });
    Initialized();
}

void hv_Gun::Initialized() {
    // A second run would multiply the reserve again in Setup and could save aimed spread values as
    // the defaults.
    if (isInitialized) return;
    if (!FireSource) {
        auto& emitter = gameObject().AddComponent<engine::AudioSource>();
        emitter.setPlayOnAwake(false);
        FireSource = engine::Ref<engine::AudioSource>(emitter);
    }
    // When the object has no other audio source, the emitter added above serves as Source too.
    if (auto* source = GetComponent<engine::AudioSource>()) Source = engine::Ref<engine::AudioSource>(*source);
    FetchPlayerCamera();
    FetchWeaponFeel();
    DefaultSpreat = baseSpread;
    DefaultMaxSpread = maxSpread;
    // AmmoType has to be known before Setup, which converts the reserve according to it.
    if (const hv_GameData* data = GetGameData()) AmmoType = data->AmmoType;
    FetchHud();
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
    // In Bullets mode the reserve is counted in rounds: 4 magazines of 30 become 120. Each call
    // with initial false multiplies again, so it must start from a count of magazines.
    if (!initial && AmmoType == AmmunitionType::Bullets) numberOfClips *= bulletsPerClip;
    CanAim = true;
    hv_GameData* data = GetGameData();
    SetInfo(data ? &data->GetWeapon(GunID) : nullptr);
    // Takes the mode from the weapon's record, which undoes an earlier choice made with the
    // fire-mode switch.
    fireMode = Info().Type;
}

bool hv_Gun::SpendRound() {
    // A knife spends nothing, so its magazine stays as Setup filled it and keeps passing the round
    // test in m_CanFire.
    if (fireMode == GunType::Knife) return true;
    if (bulletsLeft <= 0) return false;
    --bulletsLeft;
    return true;
}

void hv_Gun::OnEnable() {
    hv_GunBase::OnEnable();
    if (!isInitialized) return;
    FetchHud();
    Play(TakeSound);
    // Firing stays blocked until DrawComplete, which comes after the length of the draw animation,
    // or at once when the weapon has none.
    CanFire = false;
    UpdateUI();
    if (GunAnimation* animation = Animat())
        Invoke("DrawComplete", animation->DrawWeapon());
    else
        DrawComplete();
    // The handles are kept so that OnDisable can remove both subscriptions; otherwise a put-away
    // weapon would still collect ammunition meant for the one in hand.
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
    // The field of view and the aim feel are restored only if the weapon was aimed, so isAiming
    // must not be cleared before both tests.
    if (isAiming && PlayerCamera) PlayerCamera->setFieldOfView(DefaultFog);
    StopAllCoroutines();
    // A draw that has not completed must not enable firing on the put-away weapon later.
    CancelInvoke("DrawComplete");
    // The reload coroutine has just been stopped and cannot finish, so the reload is noted here
    // for DrawComplete to take up again.
    InterruptReload();
    if (isAiming) ApplyAimFeel(false);
    isAiming = false;
    isFiring = false;
    // A burst or throw stopped half-way would otherwise leave the weapon unable to fire again.
    isBursting = false;
    grenadeFired = false;
}

void hv_Gun::DisableWeapon(bool isFastKill) {
    CanAim = false;
    // Turns a running reload into one to be resumed. Clearing isReloading here also means the
    // InterruptReload below only has the pending mark left to clear.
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
    // A fast kill leaves the coroutines running until the object is deactivated and OnDisable
    // stops them.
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
    // The order matters: Aim needs the isAiming that the input has just set, and UpdateSpread
    // clamps to the limits that Aim has just chosen.
    InputUpdate();
    Aim();
    SyncState();
    UpdateSpread();
}

void hv_Gun::InputUpdate() {
    const hv_GameData* data = GetGameData();
    // An open chat or a match that has not started blocks every key, so typed letters do not fire
    // or reload.
    if ((data && data->isChating) || !GameStarted()) return;
    const bool pressed = hv_Game::Input::GetKeyDown(FireKey);
    const bool held = hv_Game::Input::GetKey(FireKey);
    if (m_CanFire()) {
        if (pressed) FireOnPress();
        if (held && fireMode == GunType::Machinegun) MachineGun_Fire();
    } else {
        HandleBlockedFire(pressed);
    }
    if (!isMobile) ApplyAimInput(hv_Game::Input::GetMouseButton(AimPointerButton));
    if (hv_Game::Input::GetKeyDown(ReloadKey)) OnReload();
    if (hv_Game::Input::GetKeyDown(FireModeKey) &&
        (fireMode == GunType::Machinegun || fireMode == GunType::Burst || fireMode == GunType::Pistol))
        ChangeTypeFire();
    if (isMobile || fireMode == GunType::Grenade || fireMode == GunType::Knife) return;
    if (fireMode == GunType::Machinegun) {
        // An automatic weapon counts as firing while the key is held and a shot is possible. The
        // other firearms get the mark for FiringHold seconds, and a new press restarts that time.
        isFiring = held && m_CanFire();
    } else if (pressed && m_CanFire()) {
        isFiring = true;
        CancelInvoke("CancelFiring");
        Invoke("CancelFiring", FiringHold);
    }
}

void hv_Gun::OnFire() {
    if (!m_enable || !GameStarted()) return;
    // Does nothing for a weapon that is ready to fire, so it can run before the test: it sounds
    // the empty magazine or stops a round-by-round reload.
    HandleBlockedFire(true);
    if (!m_CanFire()) return;
    switch (fireMode) {
    case GunType::Shotgun:
    case GunType::Sniper:
    case GunType::Pistol:
    case GunType::Burst:
    case GunType::Grenade:
    case GunType::Knife:
    case GunType::Machinegun: FireOnPress(); break;
    default: engine::Debug::LogWarning("Unknown gun type"); break;
    }
}

void hv_Gun::FireOnPress() {
    switch (fireMode) {
    case GunType::Shotgun: ShotGun_Fire(); break;
    case GunType::Sniper: Sniper_Fire(); break;
    case GunType::Pistol: MachineGun_Fire(); break;
    case GunType::Burst:
        // isBursting, grenadeFired and alreadyKnife each stop a new press from starting a second
        // action on top of one still running.
        if (!isBursting) StartCoroutine(Burst_Fire());
        break;
    case GunType::Grenade:
        if (!grenadeFired) GrenadeFire(false);
        break;
    case GunType::Knife:
        if (!alreadyKnife) Knife_Fire(false);
        break;
    default: break;  // Machinegun fires while held
    }
}

// Only a press stops a round-by-round reload: checked every frame, the reload would stop after its first round.
void hv_Gun::HandleBlockedFire(bool pressed) {
    if (!pressed) return;
    if (bulletsLeft <= 0 && !ReloadInProgress() && fireMode != GunType::Knife) Play(DryFireSound);
    const bool roundByRound = fireMode == GunType::Sniper || fireMode == GunType::Shotgun;
    // A shotgun with 3 of 8 rounds stops loading on a press so that it can fire again; with none
    // loaded the reload goes on.
    if (isReloading && roundByRound && bulletsLeft >= 1) CancelReloading();
}

// After a pause the cadence restarts one frame back, so one shot goes at once. The restart never moves the
// cadence back: a frame longer than FireRate would otherwise count the shots it caught up twice.
void hv_Gun::ResumeCadence(float now) {
    // With FireRate 0.25 at time 10, a clock left at 8 and a frame of 0.02 s restarts at 9.98, and
    // one shot moves it past now. After a frame of 0.75 s a clock at 9.5 stays there and gives two
    // shots, at 9.5 and 9.75.
    if (nextFireTime < now - Info().FireRate) nextFireTime = std::max(nextFireTime, now - engine::Time::deltaTime());
}

void hv_Gun::AfterShot() {
    UpdateUI();
    // Adding to the old value instead of to the current time keeps the rate of fire independent of
    // the frame rate. FireRate has to be above zero, or the cadence would never end a firing loop.
    nextFireTime += Info().FireRate;
    Play(FireSource.get(), shell);
}

void hv_Gun::AutoReloadAfterShot(float delay) {
    if (bulletsLeft <= 0 && numberOfClips > 0 && AutoReload) Reload(delay);
}

// Every firearm routine takes its round before the shot: a frame that catches up several shots stops at the
// last round instead of shooting from an empty magazine.
void hv_Gun::MachineGun_Fire() {
    const float now = engine::Time::time();
    ResumeCadence(now);
    // The cadence is tested first, so no round is taken while the weapon waits for its next shot.
    while (nextFireTime < now && SpendRound()) {
        FireOneShot();
        if (GunAnimation* animation = Animat()) isAiming ? animation->AimFire() : animation->Fire();
        PlayFireAudio();
        AfterShot();
        ShotEffects(false);
        AutoReloadAfterShot(AutoReloadDelay);
    }
}

void hv_Gun::Sniper_Fire() {
    const float now = engine::Time::time();
    ResumeCadence(now);
    while (nextFireTime < now && SpendRound()) {
        FireOneShot();
        if (GunAnimation* animation = Animat()) animation->Fire();
        StartCoroutine(DelayFireSound());
        AfterShot();
        if (hv_GunManager* manager = Manager(); manager && manager->HeadAnimator)
            manager->HeadAnimator->Play("Sniper", 0, 0.0f);
        ShotEffects(false);
        // The reload waits until the second sound has played: with delayForSecondFireSound at 0.5
        // it starts 0.7 s after the shot.
        AutoReloadAfterShot(delayForSecondFireSound + 0.2f);
    }
}

void hv_Gun::ShotGun_Fire() {
    ResumeCadence(engine::Time::time());
    int pellets = 0;
    // One round pays for all pellets of a shot. Each pellet is a full FireOneShot, so it gets its
    // own bullet, its own deviation and its own sync call.
    while (nextFireTime < engine::Time::time() && SpendRound()) {
        do {
            FireOneShot();
            ++pellets;
        } while (pellets < pelletsPerShot);
        StartCoroutine(DelayFireSound());
        if (GunAnimation* animation = Animat()) animation->Fire();
        AfterShot();
        ShotEffects(false);
        AutoReloadAfterShot(delayForSecondFireSound + 0.3f);
    }
}

engine::Routine hv_Gun::Burst_Fire() {
    int shots = 0;
    ResumeCadence(engine::Time::time());
    // The shot counter is not reset, so once the burst is out further turns of this loop fire
    // nothing. They only move the cadence past the time that the burst's pauses took.
    while (nextFireTime < engine::Time::time()) {
        while (shots < roundsPerBurst && SpendRound()) {
            isBursting = true;
            FireOneShot();
            ++shots;
            UpdateUI();
            Play(FireSource.get(), shell);
            ShotEffects(true);
            if (GunAnimation* animation = Animat()) animation->Fire();
            PlayFireAudio();
            co_await engine::WaitForSeconds(lagBetweenShots);
            // Leaves at once when the magazine ran dry during the pause, so the automatic reload
            // below can start.
            if (bulletsLeft <= 0) break;
        }
        nextFireTime += Info().FireRate;
        AutoReloadAfterShot(AutoReloadDelay);
    }
    isBursting = false;
}

// Sends out a single bullet. Round, cadence and effects are the caller's business, which lets the
// shotgun call this once per pellet.
void hv_Gun::FireOneShot() {
    const hv_GunInfo& record = Info();
    BulletSettings.Damage = record.Damage;
    BulletSettings.ImpactForce = static_cast<float>(impactForce);
    BulletSettings.MaxSpread = maxSpread;
    BulletSettings.Spread = spread;
    BulletSettings.Speed = bulletSpeed;
    BulletSettings.WeaponName = record.Name;
    // The player's root, not the muzzle, is recorded as the place the damage comes from.
    BulletSettings.Position = transform().root().position();
    BulletSettings.WeaponID = GunID;
    BulletSettings.isNetwork = false;
    BulletSettings.LifeTime = record.Range;
    // Fills firePosition and fireRotation, which the pool call below needs, and returns the point
    // that the sync reports.
    const engine::Vector3 aimPoint = GetBulletPosition(firePosition, fireRotation);
    instancedBullet = {};
    if (hv_ObjectPooling* pool = hv_ObjectPooling::Instance()) {
        if (engine::GameObject* bullet = pool->Instantiate(BulletName, firePosition, fireRotation)) {
            instancedBullet = engine::Ref<engine::GameObject>(*bullet);
            // The bullet must be placed before SetUp, which reads its flight direction and
            // starting point from the transform.
            if (hv_Bullet* shot = bullet->GetComponent<hv_Bullet>()) shot->SetUp(BulletSettings);
        }
    }
    if (GunHud* hud = Hud()) hud->CrosshairOnFire();
    // The fire mode the weapon fires in, which the fire-mode switch may have changed from the record's.
    if (GunShotSync* sync = ShotSync()) sync->IsFire(fireMode, aimPoint);
    if (Source) Source->setSpread(engine::Random::Range(1.0f, 1.5f));
    Play(FireSound);
}

engine::Vector3 hv_Gun::GetBulletPosition(engine::Vector3& position, engine::Quaternion& rotation) {
    FetchPlayerCamera();
    const engine::Transform& view = PlayerCamera ? PlayerCamera->transform() : transform();
    const engine::Transform* parent = transform().parent();
    position = view.position();
    // The fallback for open sky and close hits: the bullet leaves from the camera, turned like the
    // weapon's parent, and the aim point lies OpenSkyAimDistance ahead.
    rotation = parent ? parent->rotation() : transform().rotation();
    engine::Vector3 aimPoint = position + view.forward() * OpenSkyAimDistance;
    if (engine::Physics::Raycast(view.position(), view.forward(), hit)) {
        const engine::Vector3 muzzle = muzzlePoint ? muzzlePoint->position() : view.position();
        // A wall 20 units from the muzzle is shot at from the muzzle, with the bullet turned
        // towards the hit point. For one 3 units away the camera start stays, because over so
        // short a way the line from the muzzle would run at a steep angle to the view.
        if (engine::Vector3::Distance(hit.point, muzzle) > MuzzleAimDistance) {
            aimPoint = hit.point;
            position = muzzle;
            rotation = engine::Quaternion::LookRotation(hit.point - muzzle);
        }
    }
    return aimPoint;
}

void hv_Gun::GrenadeFire(bool fastFire) {
    const float now = engine::Time::time();
    // A throw sets nextFireTime one FireRate ahead and this test asks for one more. With FireRate
    // 1, after a throw at time 10 the clock stands at 11 and the next throw is taken once time is
    // past 12.
    if (grenadeFired || now - nextFireTime <= Info().FireRate) return;
    // With an empty hand but grenades in reserve, the press loads one instead. A quick throw does
    // not stop here; ThrowGrenade ends it if there is no round to spend.
    if (!fastFire && bulletsLeft == 0 && numberOfClips > 0) {
        Reload(1.0f);
        return;
    }
    // Stays set until the projectile is out or the throw is given up. It blocks further throws,
    // and FastGrenadeFire watches it to see whether the grenade has left.
    grenadeFired = true;
    isFiring = true;
    GunAnimation* animation = Animat();
    // Without a weapon animation no throw mark can come: the throw goes on its delay instead.
    if (!ThrowByAnimation || !animation) {
        StartCoroutine(ThrowGrenade(fastFire, true));
        return;
    }
    nextFireTime = now + Info().FireRate;
    // The animation mark does not say which kind of throw it belongs to, so OnThrowEvent reads it
    // from here.
    m_fastThrow = fastFire;
    animation->FireGrenade(fastFire);
}

void hv_Gun::OnAnimationEvent(const engine::AnimationEvent& event) {
    if (event.functionName == ThrowMark) OnThrowEvent();
}

void hv_Gun::OnThrowEvent() {
    // A mark replayed by a looping clip, or reached after the throw went, must not throw another grenade.
    if (!grenadeFired || !ThrowByAnimation || !isActiveAndEnabled()) return;
    StartCoroutine(ThrowGrenade(m_fastThrow, false));
}

engine::Routine hv_Gun::ThrowGrenade(bool fastFire, bool useDelay) {
    float throwLength = 0.0f;
    if (useDelay) {
        nextFireTime = engine::Time::time() + Info().FireRate;
        GunAnimation* animation = Animat();
        if (animation) throwLength = animation->FireGrenade(fastFire);
        // A quick throw draws the grenade first, so the release waits for that too: DelayFire 0.5
        // with a draw of 0.25 releases after 0.75 s.
        const float draw = fastFire && animation ? animation->GetDrawLenght() : 0.0f;
        co_await engine::WaitForSeconds(DelayFire + draw);
    }
    // Rolled once and given to both the local projectile and the sync call, so that the copies can
    // tumble the same way.
    const engine::Vector3 angular = engine::Random::onUnitSphere() * GrenadeSpin;
    // The round is taken at the release and not at the press, so a throw cut off by putting the
    // weapon away costs no grenade.
    if (!SpendRound()) {
        // Spent by another throw while this one waited: nothing left to throw.
        grenadeFired = false;
        isFiring = false;
        co_return;
    }
    FireOneProjectile(angular);
    UpdateUI();
    Kick();
    if (GunShotSync* sync = ShotSync()) {
        const engine::Transform* parent = transform().parent();
        sync->IsFireGrenade(spread, muzzlePoint ? muzzlePoint->position() : transform().position(),
                            parent ? parent->rotation() : transform().rotation(), angular);
    }
    PlayFireAudio();
    isFiring = false;
    // After a quick throw FastGrenadeFire refills the hand itself and puts the weapon away, so no
    // reload is started.
    if (fastFire || bulletsLeft > 0 || numberOfClips <= 0 || !AutoReload) co_return;
    // Lets the rest of the throw animation play: a length of 1.5 with DelayFire 0.5 leaves 1 s
    // before the reload.
    if (useDelay && throwLength > DelayFire) co_await engine::WaitForSeconds(throwLength - DelayFire);
    Reload(0.0f);
}

engine::Routine hv_Gun::FastGrenadeFire(std::function<void()> callBack) {
    // The weapon may be destroyed during a wait or by the callback, so this reference is tested
    // after each before members are used.
    engine::Ref<hv_Gun> self(*this);
    GunAnimation* animation = Animat();
    const float length = animation ? animation->GetFirePlusDrawLenght() : 0.0f;
    const float draw = animation ? animation->GetDrawLenght() : 0.0f;
    // The throw takes DelayFire after the draw, longer than the animations of a weapon without them: the
    // weapon is returned only once the grenade has left the hand, or it would be lost with the put-away.
    const double giveUpAt = engine::Time::time() + std::max(length, DelayFire + draw) + QuickThrowGrace;
    GrenadeFire(true);
    co_await engine::WaitForSeconds(length);
    while (self && grenadeFired && engine::Time::time() < giveUpAt) co_await engine::NextFrame();
    if (!self) co_return;
    if (grenadeFired && isActiveAndEnabled()) {
        // The throw mark never came (a clip without it): the grenade goes now rather than never.
        StopAllCoroutines();
        StartCoroutine(ThrowGrenade(true, false));
    }
    // Moves one grenade from the reserve into the hand without a reload animation, so the next
    // draw finds it ready: 3 in reserve and 0 in hand become 2 and 1.
    if (numberOfClips > 0 && bulletsLeft < bulletsPerClip) {
        numberOfClips -= 1;
        bulletsLeft += 1;
        UpdateUI();
    }
    if (callBack) callBack();
    if (!self) co_return;
    StopAllCoroutines();
    gameObject().SetActive(false);
}

void hv_Gun::FastKnifeFire(std::function<void()> callBack) {
    // If the coroutine cannot start, the callback runs at once; otherwise the caller would wait
    // for an end that never comes.
    if (!StartCoroutine(IEFastKnife(callBack)) && callBack) callBack();
}

engine::Routine hv_Gun::IEFastKnife(std::function<void()> callBack) {
    engine::Ref<hv_Gun> self(*this);
    // The length is 0 when the cadence refuses the strike or there is no animation, and the
    // callback then follows without a real delay.
    const float length = Knife_Fire(true);
    co_await engine::WaitForSeconds(length);
    if (callBack) callBack();
    if (self) gameObject().SetActive(false);
}

void hv_Gun::FireOneProjectile(const engine::Vector3& angular) {
    const hv_GunInfo& record = Info();
    BulletSettings.Damage = record.Damage;
    BulletSettings.ImpactForce = static_cast<float>(impactForce);
    BulletSettings.MaxSpread = maxSpread;
    BulletSettings.Spread = spread;
    BulletSettings.Speed = bulletSpeed;
    BulletSettings.WeaponName = record.Name;
    BulletSettings.Position = transform().root().position();
    BulletSettings.WeaponID = GunID;
    BulletSettings.isNetwork = false;
    BulletSettings.LifeTime = record.Range;
    const engine::Transform* parent = transform().parent();
    const engine::Vector3 position = muzzlePoint ? muzzlePoint->position() : transform().position();
    const engine::Quaternion rotation = parent ? parent->rotation() : transform().rotation();
    if (engine::GameObject* thrown = engine::Instantiate(grenade, position, rotation)) {
        if (auto* body = thrown->GetComponent<engine::Rigidbody>()) body->setAngularVelocity(angular);
        if (auto* projectile = thrown->GetComponent<hv_Projectile>()) {
            projectile->SetUp(BulletSettings);
            // The projectile carries its thrower along, so the damage can be credited after the
            // weapon has been put away.
            projectile->thrower.name = realtime::Network::nickName();
            projectile->thrower.actor = realtime::Network::localPlayer();
            const auto* view = transform().root().gameObject().GetComponent<realtime::NetworkView>();
            projectile->thrower.viewID = view ? view->viewID() : 0;
        }
    }
    // Cleared even if no projectile could be made, so the weapon does not stay blocked.
    grenadeFired = false;
}

float hv_Gun::Knife_Fire(bool quickFire) {
    ResumeCadence(engine::Time::time());
    // Too early for another strike. The quick knife comes straight here without the alreadyKnife
    // test, so the cadence is what limits it.
    if (nextFireTime >= engine::Time::time()) return 0.0f;
    float length = 0.0f;
    while (nextFireTime < engine::Time::time()) {
        alreadyKnife = true;
        isFiring = true;
        // Clears alreadyKnife after KnifeReleaseTime, so a new press needs both this release and
        // the cadence.
        StartCoroutine(KnifeRelease());
        KnifeStrike();
        if (GunAnimation* animation = Animat()) length = animation->KnifeFire(quickFire);
        if (GunShotSync* sync = ShotSync()) sync->IsFire(GunType::Knife, engine::Vector3::zero());
        PlayFireAudio();
        nextFireTime += Info().FireRate;
        Kick();
        Shake();
        if (GunHud* hud = Hud()) hud->CrosshairOnFire();
        isFiring = false;
    }
    return length;
}

engine::Routine hv_Gun::KnifeRelease() {
    co_await engine::WaitForSeconds(KnifeReleaseTime);
    isFiring = false;
    alreadyKnife = false;
}

void hv_Gun::KnifeStrike() {
    FetchPlayerCamera();
    const engine::Transform& view = PlayerCamera ? PlayerCamera->transform() : transform();
    engine::RaycastHit strike;
    // The blade reaches as far as the record's Range along the view, and only the first collider
    // on that line can be hurt.
    if (!engine::Physics::Raycast(view.position(), view.forward(), strike, Info().Range)) return;
    engine::GameObject* struck = strike.gameObject();
    if (!struck) return;
    const hv_GunInfo& record = Info();
    if (struck->tag() == "BodyPart") {
        if (Damageable* part = struck->GetComponent<Damageable>()) {
            DamageData data;
            data.Damage = static_cast<float>(record.Damage);
            data.From = LocalName();
            data.Cause = DamageCause::Player;
            // As with bullets, this is the position the damage comes from, not a direction.
            data.Direction = transform().position();
            data.GunID = GunID;
            part->GetDamage(data);
        }
    } else if (struck->tag() == "AI") {
        BotDamageable* bot = struck->GetComponent<BotDamageable>();
        if (!bot) return;
        const Team team = hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer());
        bot->DoDamage(static_cast<int>(record.Damage), record.Name, transform().position(),
                      hv_GameManager::Statics().LocalPlayerViewID, false, team, false);
        if (hv_ObjectPooling* pool = hv_ObjectPooling::Instance())
            pool->Instantiate("blood", strike.point,
                              engine::Quaternion::FromToRotation(engine::Vector3::up(), strike.normal));
    }
}

engine::Routine hv_Gun::DelayFireSound() {
    PlayFireAudio();
    // The second sound belongs to the same shot, as with a bolt or pump, and follows after its own
    // delay.
    co_await engine::WaitForSeconds(delayForSecondFireSound);
    Play(ReloadSound3);
}

void hv_Gun::ShotEffects(bool flashWhenAimed) {
    Kick();
    Shake();
    // An aimed shot shows no flash in front of the sight, except in a burst, which asks for it.
    if (!isAiming || flashWhenAimed) PlayMuzzleFlash();
}

void hv_Gun::Kick() {
    if (GunHolder* holder = Holder()) holder->Recoil(RecoilAmount, RecoilSpeed);
}

void hv_Gun::Shake() {
    hv_EventHandler::DoPlayerCameraShake(shakerPresent, ShotShakeKey, isAiming ? AimedShake : 1.0f);
}

void hv_Gun::PlayMuzzleFlash() {
    if (muzzleFlash.empty()) return;
    hv_ObjectPooling* pool = hv_ObjectPooling::Instance();
    const engine::Transform& at = muzzlePoint ? *muzzlePoint : transform();
    engine::GameObject* flash = pool ? pool->Instantiate(muzzleFlash, at.position(), at.rotation()) : nullptr;
    if (!flash) return;
    if (auto* effect = flash->GetComponent<engine::ParticleSystem>()) effect->Play(false);
}

void hv_Gun::PlayFireAudio() {
    if (!FireSource) return;
    FireSource->setSpread(engine::Random::Range(1.0f, 1.5f));
    FireSource->setPitch(engine::Random::Range(1.0f, 1.075f));
    Play(FireSource.get(), FireSound);
}

void hv_Gun::UpdateSpread() {
    const bool crouching = Crouching();
    // Both steps are applied once per call, which means once per frame. Crouching halves the
    // growth as well as the lowest value.
    if (isFiring)
        spread += crouching ? spreadPerSecond * 0.5f : spreadPerSecond;
    else
        spread -= decreaseSpreadPerSec;
    const float lowest = crouching ? baseSpread * 0.5f : baseSpread;
    // Aiming and crouching add up: a base of 1 becomes 0.5 aimed and 0.25 when also crouched. The
    // inner max keeps the clamp's bounds in order if maxSpread is set below the lowest value.
    spread = std::clamp(spread, lowest, std::max(lowest, maxSpread));
    if (GunHud* hud = Hud()) hud->CrosshairSpread(spread, lowest, maxSpread);
}

void hv_Gun::Reload(float delay) {
    if (ReloadInProgress()) return;
    // Marks the reload from the request on, because isReloading begins only after the delay. If
    // the coroutine does not start, the mark is taken back, or it would block later reloads.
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
    // The reserve is checked after the delay, since it may have changed meanwhile. A resumed
    // reload goes on even with an empty reserve, because in Clips mode its magazine may have been
    // the last one.
    if (numberOfClips <= 0 && !inReloadMode) {
        EndReload();
        co_return;
    }
    isReloading = true;
    if (GunAnimation* animation = Animat()) {
        if (fireMode == GunType::Shotgun || SplitReloadAnimation) {
            // In Clips mode the reserve counts magazines: the reload pays one at its end and fills the magazine.
            const int missing = std::max(0, bulletsPerClip - bulletsLeft);
            // With 5 of 8 rounds loaded and a reserve of 2, Bullets mode loads 2 rounds, while
            // Clips mode loads all 3 missing ones.
            const int rounds = AmmoType == AmmunitionType::Clips ? missing : std::min(numberOfClips, missing);
            animation->SplitReload(Info().ReloadTime, rounds);
            co_return;  // the animation ends the reload with FinishReload
        }
        animation->Reload(Info().ReloadTime);
    }
    if (!SoundReloadByAnim) StartCoroutine(ReloadSoundIE());
    // A resumed reload has paid its magazine already.
    if (AmmoType == AmmunitionType::Clips && !inReloadMode) numberOfClips -= 1;
    // The rounds arrive only after the full time, so an interruption during this wait leaves the
    // magazine as it was.
    co_await engine::WaitForSeconds(Info().ReloadTime);
    FillMagazine();
    EndReload();
}

void hv_Gun::FillMagazine() {
    if (AmmoType == AmmunitionType::Clips) {
        // A new magazine replaces the old one, so the rounds left in that one are not returned to
        // the reserve.
        bulletsLeft = bulletsPerClip;
        return;
    }
    // With 12 of 30 loaded and 10 in reserve, all 10 move, giving 22 and 0. The outer max stops an
    // overfull magazine from giving rounds back.
    const int moved = std::max(0, std::min(numberOfClips, bulletsPerClip - bulletsLeft));
    bulletsLeft += moved;
    numberOfClips -= moved;
}

void hv_Gun::EndReload() {
    UpdateUI();
    CanAim = true;
    isReloading = false;
    // Also reached when a reload is dropped for lack of reserve, so the firing blocked at its
    // start is allowed again.
    CanFire = true;
    inReloadMode = false;
    m_reloadPending = false;
}

void hv_Gun::InterruptReload() {
    // Only a reload that had really begun is resumed later; one still in its delay is simply
    // forgotten.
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
            // The shells share a third of the reload time: with ReloadTime 3 and 2 shells missing,
            // each sound follows a wait of 0.525 s. A full magazine skips the loop, so there is no
            // division by zero.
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
    // Changes no state here: the weapon counts as reloading until the reload is ended through
    // FinishReload.
    if (GunAnimation* animation = Animat()) animation->CancelReload();
}

void hv_Gun::AddBullet(int count) {
    // In Clips mode the reserve counts magazines, and FinishReload takes one for the whole reload.
    // There is no limit check, so the caller must not add more rounds than ReloadRoutine asked
    // for.
    if (AmmoType == AmmunitionType::Bullets) numberOfClips -= count;
    bulletsLeft += count;
    UpdateUI();
}

void hv_Gun::FinishReload() {
    // The round-by-round reload pays its magazine here at the end, while the plain one in
    // ReloadRoutine pays at its start.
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
        // Picking up 3 magazines with 4 of at most 5 gives 5; a reserve already at or above the
        // limit stays as it is. This mode sends no notice to the HUD from here.
        if (numberOfClips < maxNumberOfClips) numberOfClips = std::min(maxNumberOfClips, numberOfClips + t_clips);
    } else if (fireMode == GunType::Grenade) {
        numberOfClips += projectiles;
        message = fmt::format("+{} {}", projectiles, Info().Name);
    } else {
        // 10 loose bullets and 2 magazines of 30 add 70 rounds.
        const int rounds = bullets + t_clips * bulletsPerClip;
        numberOfClips += rounds;
        message = fmt::format("+{} {} Bullets", rounds, Info().Name);
    }
    if (GunHud* hud = Hud(); hud && !message.empty()) hud->AddLeftNotifier(message);
    UpdateUI();
}

// With m_enable off, OnUpdate and OnFire return at once; coroutines already running are not
// stopped by it.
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
    // A reload brings the weapon back to its rest pose, field of view and spread even if isAiming
    // is set.
    if (!isAiming || isReloading) {
        CurrentPos = DefaultPos;
        CurrentFog = DefaultFog;
        baseSpread = DefaultSpreat;
        maxSpread = DefaultMaxSpread;
        ApplyAimFeel(false);
    } else {
        CurrentPos = AimPosition;
        CurrentFog = AimFog;
        const bool sniper = fireMode == GunType::Sniper;
        // The limits are worked out from the saved defaults every frame; halving the current
        // values instead would shrink them further with each one.
        baseSpread = sniper ? 0.01f : DefaultSpreat * 0.5f;
        maxSpread = sniper ? 0.01f : DefaultMaxSpread * 0.5f;
        ApplyAimFeel(true);
    }
    if (hv_WeaponBob* bob = m_bob.get()) bob->isAim = isAiming;
    // With a frame of 0.02 s and AimSmooth 10 the step is 0.2: smoothed, the weapon covers a fifth
    // of the remaining way, otherwise it moves 0.2 units at most.
    const float step = engine::Time::deltaTime() * AimSmooth;
    engine::Transform& own = transform();
    own.setLocalPosition(useSmooth ? engine::Vector3::Lerp(own.localPosition(), CurrentPos, step)
                                   : engine::Vector3::MoveTowards(own.localPosition(), CurrentPos, step));
    if (BlockAimFoV || !PlayerCamera) return;
    const GunHolder* holder = Holder();
    // The holder's running addition goes on top of the aimed or normal value, so both effects
    // share the one camera setting.
    const float target = CurrentFog + (holder ? holder->RunFov() : 0.0f);
    PlayerCamera->setFieldOfView(
            engine::Mathf::Lerp(PlayerCamera->fieldOfView(), target, useSmooth ? step * 3.0f : step));
}

PlayerFPState hv_Gun::ComputeFPState() const {
    // The order sets the priority: a reload hides firing and aiming, and running is reported only
    // when none of the three applies.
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
    // The switch cycles automatic -> burst -> single and skips the modes this weapon lacks.
    const std::array<std::pair<GunType, bool>, 3> cycle{
            {{GunType::Machinegun, CanAuto}, {GunType::Burst, CanSemi}, {GunType::Pistol, CanSingle}}};
    const auto current = std::find_if(cycle.begin(), cycle.end(), [&](const auto& m) { return m.first == fireMode; });
    if (current == cycle.end()) return;  // other families have a single mode
    const size_t at = static_cast<size_t>(current - cycle.begin());
    // From Burst with only CanAuto set, the first step finds Pistol refused and the second wraps
    // round to Machinegun. If neither other mode is allowed, the current one stays.
    for (size_t step = 1; step < cycle.size(); ++step) {
        const auto& [mode, allowed] = cycle[(at + step) % cycle.size()];
        if (allowed) {
            fireMode = mode;
            break;
        }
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

// A knife needs a round here too although it spends none, so its bulletsPerClip has to be at least
// 1.
bool hv_Gun::m_CanFire() const { return bulletsLeft >= 1 && CanFire && !ReloadInProgress() && FireWhileRun(); }

bool hv_Gun::FireWhileRun() const {
    const hv_GameData* data = GetGameData();
    // Without game data, running blocks firing.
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

// Counts whole magazines in a reserve kept in rounds: 75 rounds at 30 each give 2. A magazine size
// of 0 gives 0 instead of a division by zero.
int hv_Gun::GetCompactClips() const { return bulletsPerClip > 0 ? numberOfClips / bulletsPerClip : 0; }

bool hv_Gun::GameStarted() const {
    const hv_GunManager* manager = Manager();
    // A weapon whose root has no manager counts as being in a started match.
    return !manager || manager->isGameStarted();
}

hv_GunManager* hv_Gun::Manager() const { return transform().root().gameObject().GetComponent<hv_GunManager>(); }

void hv_Gun::FetchWeaponFeel() {
    const engine::GameObject& player = transform().root().gameObject();
    m_bob = player.GetComponentInChildren<hv_WeaponBob>(true);
    m_sway = player.GetComponentInChildren<hv_WeaponSway>(true);
    // Has to be read before the first aiming, since ApplyAimFeel overwrites it and later returns
    // to this saved value.
    if (hv_WeaponSway* sway = m_sway.get()) DeafultSmoothSway_ = sway->Smoothness;
}

void hv_Gun::ApplyAimFeel(bool aimed) {
    if (hv_WeaponBob* bob = m_bob.get()) bob->Intensitity = aimed ? AimedBobIntensity : 1.0f;
    hv_WeaponSway* sway = m_sway.get();
    if (!sway) return;
    if (aimed) {
        // Multiplies the saved value and not the current one, because Aim calls this every frame:
        // a saved 4 stays at 10 while aimed.
        sway->Smoothness = DeafultSmoothSway_ * AimedSwaySmoothFactor;
        sway->setAmount(AimSwayAmount);
    } else {
        sway->Smoothness = DeafultSmoothSway_;
        sway->ResetSettings();
    }
}

GunAnimation* hv_Gun::Animat() const { return GetComponentInChildren<GunAnimation>(true); }

GunHolder* hv_Gun::Holder() const { return transform().root().gameObject().GetComponent<GunHolder>(); }

GunShotSync* hv_Gun::ShotSync() const { return transform().root().gameObject().GetComponent<GunShotSync>(); }

GunHud* hv_Gun::Hud() const { return m_hud ? dynamic_cast<GunHud*>(m_hud.get()) : nullptr; }

void hv_Gun::FetchHud() {
    m_hud = {};
    // The reference is held to the behaviour that implements GunHud, and Hud casts it back on each
    // use.
    if (GunHud* hud = engine::FindObjectOfType<GunHud>())
        if (auto* behaviour = dynamic_cast<engine::Behaviour*>(hud)) m_hud = engine::Ref<engine::Behaviour>(*behaviour);
}

PlayerState hv_Gun::ControllerState() const {
    const GunHolder* holder = Holder();
    // Without a holder the player counts as idle, so the running rules block nothing.
    return holder ? holder->ControllerState() : PlayerState::Idle;
}

void hv_Gun::FetchPlayerCamera() {
    // A camera once found is kept. The routines that need it call this again, because the holder
    // may not have had one earlier.
    if (PlayerCamera) return;
    if (GunHolder* holder = Holder())
        if (engine::Camera* camera = holder->PlayerCamera()) PlayerCamera = engine::Ref<engine::Camera>(*camera);
}

void hv_Gun::Play(const std::shared_ptr<engine::AudioClip>& clip) { Play(Source.get(), clip); }

void hv_Gun::Play(engine::AudioSource* source, const std::shared_ptr<engine::AudioClip>& clip) {
    // A missing clip or a disabled source is passed over silently, so callers need not check their
    // optional sounds.
    if (clip && source && source->isActiveAndEnabled()) source->PlayOneShot(clip);
}

}  // namespace game

/*
 * Replays another player's announced shots, throws and knife attacks on the third-person weapon.
 * Fire takes a pooled bullet and GrenadeFire instantiates a projectile; both mark their copy as a
 * network one, read their settings from LocalGun and end with the shot sound. Without LocalGun
 * these calls return at once. Enabling the object passes its weapon type to the body, which
 * PlayerSync looks up on the root and keeps.
 */
#include "game/weapons/RemoteWeapon.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Debug.h"
#include "engine/core/WorldRandom.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "game/effects/ObjectPooling.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Gun.h"
#include "game/weapons/NetworkWeaponBody.h"
#include "game/weapons/Projectile.h"
#include "realtime/scene/NetworkView.h"

namespace game {

void hv_NetworkGun::Awake() {
    if (auto* source = GetComponent<engine::AudioSource>()) {
        Source = engine::Ref<engine::AudioSource>(*source);
        // Keeps the source silent until a shot gives it a clip and plays it.
        source->setPlayOnAwake(false);
        source->Stop();
    }
}

void hv_NetworkGun::OnEnable() { SetUpType(); }

NetworkWeaponBody* hv_NetworkGun::PlayerSync() {
    if (!m_PSLookedUp) {
        // Set before the search, so a root without a body is searched once and not again on later
        // calls.
        m_PSLookedUp = true;
        if (auto* body = transform().root().gameObject().GetComponent<NetworkWeaponBody>())
            if (auto* behaviour = dynamic_cast<engine::Behaviour*>(body))
                m_PS = engine::Ref<engine::Behaviour>(*behaviour);
    }
    // The reference is kept as a Behaviour, so it is cast back to the interface on each call.
    return m_PS ? dynamic_cast<NetworkWeaponBody*>(m_PS.get()) : nullptr;
}

int hv_NetworkGun::GetWeaponID() {
    // A WeaponID set beforehand wins over LocalGun's GunID, but without LocalGun the result is -1
    // whatever WeaponID holds.
    if (WeaponID == -1 && LocalGun) WeaponID = LocalGun->GunID;
    return LocalGun ? WeaponID : -1;
}

const hv_GunInfo& hv_NetworkGun::Info() {
    const hv_GameData* settings = GetGameData();
    if (!LocalGun) {
        engine::Debug::LogError("This tpv weapon: " + gameObject().name() + " has not been defined!");
        return settings ? settings->GetWeapon(0) : m_noRecord;
    }
    return settings ? settings->GetWeapon(GetWeaponID()) : m_noRecord;
}

void hv_NetworkGun::SetUpType() {
    if (NetworkWeaponBody* body = PlayerSync()) body->SetNetworkWeapon(Info().Type);
}

void hv_NetworkGun::Fire(const engine::Vector3& hitPoint) {
    if (!LocalGun) return;
    if (MuzzleFlash) {
        MuzzleFlash->Play();
        bulletPosition = MuzzleFlash->transform().position();
    } else {
        bulletPosition = transform().position();
    }
    // Needs bulletPosition from the lines above: a muzzle at (0, 1, 0) and a hit point at (0, 1,
    // 10) give the direction (0, 0, 10).
    bulletRotation = engine::Quaternion::LookRotation(hitPoint - bulletPosition);

    hv_ObjectPooling* pool = hv_ObjectPooling::Instance();
    engine::GameObject* copy = pool ? pool->Instantiate(LocalGun->BulletName, bulletPosition, bulletRotation) : nullptr;
    hv_Bullet* bullet = copy ? copy->GetComponent<hv_Bullet>() : nullptr;
    if (bullet) {
        // The record is a member reused between shots, so the fields are written again each time.
        // Zero damage and impact force leave the bullet visual, and zero spread keeps it on the
        // announced hit point.
        m_BulletData.Damage = 0.0f;
        m_BulletData.ImpactForce = 0.0f;
        m_BulletData.MaxSpread = 0.0f;
        m_BulletData.Spread = 0.0f;
        m_BulletData.Speed = LocalGun->bulletSpeed;
        m_BulletData.Position = RootPosition();
        m_BulletData.isNetwork = true;
        bullet->SetUp(m_BulletData);
    } else {
        // A pool entry without a bullet would otherwise fly a stray copy of another object.
        if (copy) copy->SetActive(false);
        engine::Debug::LogWarning("No pooled bullet \"" + LocalGun->BulletName + "\" for the remote shot of " +
                                  gameObject().name());
    }
    PlayShotSound();
}

void hv_NetworkGun::GrenadeFire(float s, const engine::Vector3& position, const engine::Quaternion& rotation,
                                const engine::Vector3& angular) {
    if (!LocalGun) return;
    engine::GameObject* created = Bullet.empty() ? nullptr : engine::Instantiate(Bullet, position, rotation);
    hv_Projectile* projectile = created ? created->GetComponent<hv_Projectile>() : nullptr;
    if (projectile) {
        BulletData data;
        data.MaxSpread = LocalGun->maxSpread;
        data.Spread = s;
        data.Speed = LocalGun->bulletSpeed;
        data.Position = RootPosition();
        // SetUp copies this flag to the projectile, which hands it on to the grenade explosion or
        // the burning area it creates.
        data.isNetwork = true;
        // SetUp sets the linear velocity alone, so the announced spin given here survives the
        // launch.
        if (auto* body = created->GetComponent<engine::Rigidbody>()) body->setAngularVelocity(angular);
        projectile->SetUp(data);
        // The copy names the owner of the body throwing it, as the thrower's own projectile does.
        if (const auto* view = transform().root().gameObject().GetComponent<realtime::NetworkView>()) {
            // Filling the thrower after SetUp is early enough, because the projectile reads it
            // only when it explodes, on a later contact or fuse tick.
            projectile->thrower.name = view->owner().NickName();
            projectile->thrower.actor = view->owner();
            projectile->thrower.viewID = view->viewID();
        }
    } else {
        // Without its projectile the copy could never explode or go away: it is not kept.
        if (created) engine::Destroy(created);
        engine::Debug::LogWarning("No projectile template \"" + Bullet + "\" for the remote throw of " +
                                  gameObject().name());
    }
    PlayShotSound();
}

void hv_NetworkGun::KnifeFire() {
    if (!LocalGun) return;
    PlayShotSound();
}

void hv_NetworkGun::DesactiveGrenade(bool active, const std::shared_ptr<engine::Material>&) {
    const GunType type = Info().Type;
    // Checked against the weapon's record, so a call for another family leaves the hand object as
    // it is.
    if (type != GunType::Grenade) {
        engine::Debug::LogError("Gun type is not grenade, can't desactive it: " + std::string(ToString(type)));
        return;
    }
    if (DesactiveOnOffAmmo) DesactiveOnOffAmmo->SetActive(active);
}

hv_NetworkGun* hv_NetworkGun::Find(engine::GameObject& weaponRoot, int weaponID) {
    // Weapons without LocalGun report -1, so a search for -1 would match one of them; negative
    // identifiers therefore skip the loop. With duplicates, the first one found is returned.
    if (weaponID >= 0)
        for (hv_NetworkGun* weapon : weaponRoot.GetComponentsInChildren<hv_NetworkGun>(true))
            if (weapon->GetWeaponID() == weaponID) return weapon;
    engine::Debug::LogWarning("No remote weapon with the weapon identifier " + std::to_string(weaponID) + " under " +
                              weaponRoot.name());
    return nullptr;
}

// Reads LocalGun unchecked: callers must have tested it first, as Fire, GrenadeFire and KnifeFire
// do. A weapon without an audio source stays silent.
void hv_NetworkGun::PlayShotSound() {
    if (!Source) return;
    Source->setClip(LocalGun->FireSound);
    // Drawn anew for each shot, between 1 and 1.5 degrees.
    Source->setSpread(engine::Random::Range(MinSoundSpread, MaxSoundSpread));
    Source->Play();
}

// The position of the player's root object rather than the muzzle; it goes into the shot data as
// Position.
engine::Vector3 hv_NetworkGun::RootPosition() const { return transform().root().position(); }

}  // namespace game

#pragma once
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "game/core/GameData.h"
#include "game/core/Records.h"

namespace engine {
class AudioSource;
class GameObject;
class Material;
class ParticleSystem;
class Transform;
}  // namespace engine

namespace game {

class hv_Gun;
class NetworkWeaponBody;

/// The third-person copy of one of another client's weapons, under the weapon root of that player's body. It
/// mirrors the first-person weapon of the same player (LocalGun, inactive on this client) and shows what the
/// owner announces: visual bullets from the pool flying from the muzzle to the announced aim point, projectile
/// copies, the knife sound and the grenade held in the hand. Its copies never deal damage: they are network
/// copies (isNetwork), and damage is decided on the shooter's client alone.
class hv_NetworkGun : public engine::Behaviour {
public:
    static constexpr float MinSoundSpread = 1.0f;  // degrees of the shot sound's 3D spread
    static constexpr float MaxSoundSpread = 1.5f;

    engine::Ref<hv_Gun> LocalGun;                        // the first-person weapon this object mirrors
    std::string Bullet;                                  // template created by GrenadeFire (grenade-type weapons)
    engine::Ref<engine::ParticleSystem> MuzzleFlash;     // played on each remote bullet; its position is the origin
    engine::Ref<engine::GameObject> DesactiveOnOffAmmo;  // the grenade in the hand, hidden while the owner has none
    engine::Ref<engine::Transform> LeftHandPosition;     // target of the body's left hand
    engine::Ref<engine::AudioSource> Source;             // plays the remote shot sounds; taken at creation
    int WeaponID = -1;                                   // -1: taken from LocalGun on first use
    BulletData m_BulletData;                             // reused for every remote bullet
    engine::Vector3 bulletPosition = engine::Vector3::zero();
    engine::Quaternion bulletRotation = engine::Quaternion::identity();

    /// The remote player's body on the root object, looked up once and kept; null when the root has none.
    NetworkWeaponBody* PlayerSync();
    /// The weapon record of GetWeaponID (record 0 for an identifier outside the table); record 0, with an
    /// error, for a weapon without LocalGun.
    const hv_GunInfo& Info();
    /// LocalGun's GunID, kept from the first call; -1 without LocalGun.
    int GetWeaponID();

    /// Hands the weapon's type to the body's animations; run on every enabling.
    void SetUpType();
    /// An announced bullet: a network copy from the pool flying from the muzzle straight at `hitPoint`.
    void Fire(const engine::Vector3& hitPoint);
    /// An announced projectile: a network copy of `Bullet` launched from `position` with `rotation`, spinning at
    /// `angular`.
    void GrenadeFire(float s, const engine::Vector3& position, const engine::Quaternion& rotation,
                     const engine::Vector3& angular);
    /// An announced knife attack: the shot sound alone.
    void KnifeFire();
    /// Shows or hides the grenade in the hand (grenade-type weapons only); `mat` is not used.
    void DesactiveGrenade(bool active, const std::shared_ptr<engine::Material>& mat = nullptr);

    /// The remote weapon under `weaponRoot` (itself included, inactive ones too) whose weapon identifier is
    /// `weaponID`; null, with a warning, for an identifier none of them carries.
    static hv_NetworkGun* Find(engine::GameObject& weaponRoot, int weaponID);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void PlayShotSound();
    engine::Vector3 RootPosition() const;

    engine::Ref<engine::Behaviour> m_PS;  // the component implementing NetworkWeaponBody
    bool m_PSLookedUp = false;
    hv_GunInfo m_noRecord;  // returned when the client has no settings asset
};

}  // namespace game

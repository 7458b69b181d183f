#pragma once
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Transform.h"
#include "game/core/Enums.h"
#include "game/core/ManagedBehaviour.h"
#include "game/core/Multicast.h"
#include "game/core/Records.h"
#include "game/weapons/PlayerClassLoadOut.h"

namespace game {

class hv_Gun;
class LoadoutHolder;

/// The local player's weapon holder. It knows every weapon object the player model carries (AllGuns), equips
/// the four of the chosen class (slot 0 primary, 1 secondary, 2 special grenade, 3 knife), keeps one of them
/// drawn, switches with a put-away delay (keys 1-4, scroll wheel), runs the quick knife (V) and quick
/// grenade (G), drops the held weapon and blocks all weapons while the match waits. Empty slots are allowed:
/// switching skips them and nothing is drawn or put away for them.
class hv_GunManager : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_GunManager)

    static constexpr int SlotCount = 4;
    static constexpr int PrimarySlot = 0;
    static constexpr int SecondarySlot = 1;
    static constexpr int SpecialSlot = 2;
    static constexpr int KnifeSlot = 3;

    std::vector<engine::Ref<hv_Gun>> AllGuns;
    std::vector<engine::Ref<hv_Gun>> PlayerEquip = std::vector<engine::Ref<hv_Gun>>(SlotCount);
    /// Unset: each class's standard loadout from the settings asset's weapon table, filled at creation.
    std::optional<PlayerClassLoadOut> m_AssaultClass, m_EngineerClass, m_ReconClass, m_SupportClass;
    /// Unset: the class saved by the in-match menu, read at creation.
    std::optional<PlayerClass> ChosenClass;
    int currentWeaponIndex = 0;
    float SwichTime = 1.0f;
    float PickUpTime = 2.5f;
    engine::Ref<hv_Gun> CurrentGun;
    engine::Ref<engine::Animator> HeadAnimator;
    engine::Ref<engine::Transform> TrowPoint;
    std::shared_ptr<engine::AudioClip> SwitchFireAudioClip;
    int PreviousGun = -1;
    bool isFastFire = false;
    engine::Ref<engine::AudioSource> ASource;

    bool CanSwich() const { return m_canSwich; }
    bool isGameStarted() const { return m_isGameStarted; }

    /// Fills PlayerEquip from the chosen class's loadout.
    void GetClass();
    PlayerClassLoadOut LoadOutOf(PlayerClass playerClass) const;
    /// The weapon of AllGuns with that GunID; null (logged) when the player carries none.
    hv_Gun* GetGunOnListById(int id) const;

    int SwitchNext();
    int SwitchPrevious();
    void OnReturnWeapon();
    void BlockAllWeapons();
    void ReleaseWeapons(bool takeFirst);
    hv_Gun* GetCurrentWeapon() const;
    int GetCurrentGunID() const;
    void ChangeTo(int allGunsIndex);
    void ChangeToInstant(int allGunsIndex);
    /// Takes a weapon from the ground: ammunition for a weapon already equipped, else the weapon goes into a
    /// slot of its family (firearms 0 or 1, grenades 2, knives 3), an empty one when there is, and the weapon
    /// it replaces is dropped after the pick-up delay.
    void PickUpGun(const GunPickUpData& e);
    /// Drops the held weapon through the scene's pick-up manager, empties its slot and draws the first weapon
    /// left in the loadout.
    void ThrwoCurrent(bool AutoDestroy);
    void HeadAnimation(int state, float speed);
    void PlaySound(int id);
    void OnMatchStart();
    /// Stops every loadout weapon for good: no switch and no quick action until the next spawn.
    void OnRoundEnd();

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void InputStep();
    void TakeWeapon(hv_Gun* weapon);
    void StartChange(int next);
    engine::Routine PickUpRoutine(engine::Ref<hv_Gun> held, engine::Ref<hv_Gun> taken, int droppedID,
                                  std::array<int, 2> droppedAmmo, bool replaced);
    /// The slot a picked-up weapon of this type goes into.
    int PickUpSlot(GunType type) const;
    /// [reserve in whole magazines, rounds in the magazine]: what a dropped weapon carries.
    std::array<int, 2> DropAmmo(const hv_Gun& gun) const;
    engine::Routine ChangeGun(int IDfrom, engine::Ref<hv_Gun> t_next, int newID);
    /// Starts a quick knife or quick grenade from the current slot to `slot`.
    void FastAction(int slot);
    /// The next non-empty slot from the current one in steps of `step`; the current slot when no other exists.
    int NextFilledSlot(int step) const;
    int FirstFilledSlot() const;
    hv_Gun* SlotGun(int slot) const;
    void DeactivateAllGuns();
    LoadoutHolder* Holder() const;

    bool m_canSwich = false;
    bool m_isGameStarted = false;
    bool m_blockAtStart = false;
    bool m_roundEnded = false;
    SubscriptionId m_matchStartSub = 0;
    SubscriptionId m_roundEndSub = 0;
    SubscriptionId m_pickUpSub = 0;
};

}  // namespace game

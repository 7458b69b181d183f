/*
 * Equips the four weapons of a class, keeps one of them active and moves between them. Creation
 * fills the slots and initialises the weapons, the start step sets them up and draws the first,
 * and each update reads input before refreshing the cached current weapon. Slow changes run as
 * routines that put the old weapon away, wait, then activate the new one, while quick actions swap
 * the objects at once and return through a callback. The switch flag closes input during both, and
 * TakeWeapon or OnReturnWeapon opens it again. Round end stops the routines and keeps input
 * closed.
 */
#include "game/weapons/GunManager.h"

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/core/EventHandler.h"
#include "game/core/GameData.h"
#include "game/core/GameInput.h"
#include "game/match/MatchTimeManager.h"
#include "game/network/Extensions.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunDropTarget.h"
#include "game/weapons/GunHud.h"
#include "game/weapons/LoadoutBar.h"
#include "game/weapons/LoadoutHolder.h"

namespace game {

namespace {

// Indexed by slot number, so the order must follow the slot constants: Alpha1 selects slot 0 and
// Alpha4 selects slot 3.
constexpr engine::KeyCode SlotKeys[hv_GunManager::SlotCount] = {engine::KeyCode::Alpha1, engine::KeyCode::Alpha2,
                                                                engine::KeyCode::Alpha3, engine::KeyCode::Alpha4};

// Looked up again on each call instead of being cached; the result may be null, so callers test it
// before use.
LoadoutBar* Bar() { return engine::FindObjectOfType<LoadoutBar>(); }
GunHud* Hud() { return engine::FindObjectOfType<GunHud>(); }

}  // namespace

// Class loadouts that were set beforehand are kept, and only unset ones get the default. They must
// be filled before GetClass reads them, and GetClass must run before the loop that initialises the
// equipped weapons.
void hv_GunManager::Awake() {
    hv_ManagedBehaviour::Awake();
    if (const hv_GameData* data = GetGameData()) {
        for (auto [slot, playerClass] :
             {std::pair{&m_AssaultClass, PlayerClass::Assault}, std::pair{&m_EngineerClass, PlayerClass::Engineer},
              std::pair{&m_ReconClass, PlayerClass::Recon}, std::pair{&m_SupportClass, PlayerClass::Support}}) {
            if (!*slot) *slot = PlayerClassLoadOut::Default(playerClass, *data);
        }
    }
    if (auto* source = GetComponent<engine::AudioSource>()) ASource = engine::Ref<engine::AudioSource>(*source);
    // Reads the current match state because the match start event sets this flag only when it
    // fires; a player created after that moment would otherwise stay barred from quick actions.
    if (hv_MatchTimeManager* timer = hv_MatchTimeManager::Instance())
        m_isGameStarted = timer->TimeState == RoomTimeState::Started;
    // Sampled now: the spawn marks the player as entered before the first frame runs.
    if (LoadoutHolder* holder = Holder()) m_blockAtStart = holder->WaitingForMatch();
    GetClass();
    for (const auto& gun : PlayerEquip)
        if (gun) gun->Initialized();
}

// Setup runs on every equipped weapon before all are deactivated and one is drawn. Blocking comes
// last because TakeWeapon activates a weapon and allows switching, which would undo an earlier
// block.
void hv_GunManager::Start() {
    for (const auto& gun : PlayerEquip)
        if (gun) gun->Setup(true);
    DeactivateAllGuns();
    if (LoadoutBar* bar = Bar()) bar->SetInitLoadout(PlayerEquip);
    currentWeaponIndex = FirstFilledSlot();
    TakeWeapon(SlotGun(currentWeaponIndex));
    hv_EventHandler::ChangeWeaponEvent(GetCurrentGunID());
    if (m_blockAtStart) BlockAllWeapons();
}

void hv_GunManager::OnEnable() {
    hv_ManagedBehaviour::OnEnable();
    m_matchStartSub = hv_EventHandler::onMatchStart().Add(*this, [this] { OnMatchStart(); });
    m_roundEndSub = hv_EventHandler::OnRoundEnd().Add(*this, [this] { OnRoundEnd(); });
    m_pickUpSub = hv_EventHandler::OnPickUpGun().Add(*this, [this](const GunPickUpData& e) { PickUpGun(e); });
}

// Removes the handlers by the ids kept in OnEnable and then zeroes them, so every enable and
// disable pair leaves no subscription behind.
void hv_GunManager::OnDisable() {
    hv_ManagedBehaviour::OnDisable();
    hv_EventHandler::onMatchStart().Remove(m_matchStartSub);
    hv_EventHandler::OnRoundEnd().Remove(m_roundEndSub);
    hv_EventHandler::OnPickUpGun().Remove(m_pickUpSub);
    m_matchStartSub = m_roundEndSub = m_pickUpSub = 0;
}

// Input goes first so that a switch made in this frame is already reflected in CurrentGun when the
// update ends.
void hv_GunManager::OnUpdate() {
    InputStep();
    CurrentGun = engine::Ref<hv_Gun>(SlotGun(currentWeaponIndex));
}

// An explicitly chosen class wins over the saved one. The assign call resets the list to four
// empty slots first, and an id that matches no carried weapon leaves its slot null.
void hv_GunManager::GetClass() {
    const PlayerClass playerClass = ChosenClass.value_or(hv_Extensions::GetSavePlayerClass());
    const PlayerClassLoadOut loadOut = LoadOutOf(playerClass);
    PlayerEquip.assign(SlotCount, nullptr);
    PlayerEquip[PrimarySlot] = GetGunOnListById(loadOut.primary);
    PlayerEquip[SecondarySlot] = GetGunOnListById(loadOut.secondary);
    PlayerEquip[SpecialSlot] = GetGunOnListById(loadOut.Special);
    PlayerEquip[KnifeSlot] = GetGunOnListById(loadOut.Knife);
}

// Starting from the assault entry keeps the pointer valid for a value outside the four cases. An
// entry that is still unset, as when no settings asset was available at creation, yields a
// default-constructed loadout.
PlayerClassLoadOut hv_GunManager::LoadOutOf(PlayerClass playerClass) const {
    const std::optional<PlayerClassLoadOut>* chosen = &m_AssaultClass;
    switch (playerClass) {
    case PlayerClass::Assault: chosen = &m_AssaultClass; break;
    case PlayerClass::Recon: chosen = &m_ReconClass; break;
    case PlayerClass::Support: chosen = &m_SupportClass; break;
    case PlayerClass::Engineer: chosen = &m_EngineerClass; break;
    }
    return chosen->value_or(PlayerClassLoadOut{});
}

hv_Gun* hv_GunManager::GetGunOnListById(int id) const {
    for (const auto& gun : AllGuns)
        if (gun && gun->GunID == id) return gun.get();
    engine::Debug::Log(fmt::format("Gun: {} has not been added on this player list.", id));
    return nullptr;
}

// Handles at most one request per frame, in the order number keys, quick knife, quick grenade,
// scroll wheel. A key whose conditions fail falls through to the later checks instead of ending
// the step.
void hv_GunManager::InputStep() {
    const hv_GameData* data = GetGameData();
    if (!m_canSwich || m_roundEnded || (data && data->isChating)) return;
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (hv_Game::Input::GetKeyDown(SlotKeys[slot]) && currentWeaponIndex != slot && SlotGun(slot)) {
            StartChange(slot);
            return;
        }
    }
    // A quick action strikes or throws: like firing, it waits for the match to start.
    if (hv_Game::Input::GetKeyDown(engine::KeyCode::V) && currentWeaponIndex != KnifeSlot && !isFastFire &&
        m_isGameStarted) {
        hv_Gun* knife = SlotGun(KnifeSlot);
        if (knife && knife->Info().Type == GunType::Knife) {
            FastAction(KnifeSlot);
            return;
        }
    }
    if (hv_Game::Input::GetKeyDown(engine::KeyCode::G) && currentWeaponIndex != SpecialSlot && !isFastFire &&
        m_isGameStarted) {
        hv_Gun* grenade = SlotGun(SpecialSlot);
        if (grenade && grenade->Info().Type == GunType::Grenade && grenade->bulletsLeft > 0 &&
            grenade->FireRatePassed()) {
            FastAction(SpecialSlot);
            return;
        }
    }
    const float scroll = hv_Game::Input::GetAxisRaw("Mouse ScrollWheel");
    if (scroll > 0.0f)
        SwitchNext();
    else if (scroll < 0.0f)
        SwitchPrevious();
}

// Accepts null for an empty slot: nothing is activated, but switching is still allowed again, so
// the player is not left stuck.
void hv_GunManager::TakeWeapon(hv_Gun* weapon) {
    if (weapon) weapon->gameObject().SetActive(true);
    m_canSwich = true;
}

int hv_GunManager::SwitchNext() {
    StartChange(NextFilledSlot(1));
    return currentWeaponIndex;
}

int hv_GunManager::SwitchPrevious() {
    StartChange(NextFilledSlot(-1));
    return currentWeaponIndex;
}

// The old index is passed by value and the new one is stored right after the routine starts, so
// the routine can still find the weapon to put away. When no other slot is filled, next equals the
// current index and nothing happens.
void hv_GunManager::StartChange(int next) {
    if (next == currentWeaponIndex) return;
    StartCoroutine(ChangeGun(currentWeaponIndex, engine::Ref<hv_Gun>(SlotGun(next)), next));
    currentWeaponIndex = next;
}

// Everything before the wait runs as soon as the routine starts. The next weapon is held as a Ref
// because it has to last across the wait.
engine::Routine hv_GunManager::ChangeGun(int IDfrom, engine::Ref<hv_Gun> t_next, int newID) {
    m_canSwich = false;
    if (HeadAnimator) HeadAnimator->Play("SwichtGun", 0, 0.0f);
    if (LoadoutBar* bar = Bar()) bar->ChangeWeapon(newID);
    if (hv_Gun* from = SlotGun(IDfrom)) from->DisableWeapon(false);
    co_await engine::WaitForSeconds(SwichTime);
    // Walks AllGuns and not only the equipped four, since ChangeTo may already have removed the
    // outgoing weapon from its slot.
    DeactivateAllGuns();
    TakeWeapon(t_next.get());
    // Read after the wait, so for ChangeTo, where both slots are the same, the event reports the
    // weapon that has since been placed there.
    hv_Gun* drawn = SlotGun(newID);
    hv_EventHandler::ChangeWeaponEvent(drawn ? drawn->GunID : -1);
}

// Swaps the objects directly, with no put-away delay. PreviousGun remembers the slot to return to,
// and isFastFire stays set until the weapon's callback reaches OnReturnWeapon.
void hv_GunManager::FastAction(int slot) {
    hv_Gun* weapon = SlotGun(slot);
    if (!weapon) return;
    isFastFire = true;
    PreviousGun = currentWeaponIndex;
    currentWeaponIndex = slot;
    if (hv_Gun* previous = SlotGun(PreviousGun)) previous->gameObject().SetActive(false);
    weapon->gameObject().SetActive(true);
    m_canSwich = false;
    // The callback may run later, so it captures a Ref and tests it before use instead of
    // capturing the raw this pointer.
    engine::Ref<hv_GunManager> self(*this);
    auto done = [self] {
        if (self) self->OnReturnWeapon();
    };
    if (slot == KnifeSlot)
        weapon->FastKnifeFire(done);
    else
        StartCoroutine(weapon->FastGrenadeFire(done));
}

// The flag check makes a repeated or late call harmless: ThrwoCurrent clears isFastFire, so a
// callback arriving afterwards does not switch weapons back.
void hv_GunManager::OnReturnWeapon() {
    if (!isFastFire) return;
    if (hv_Gun* quick = SlotGun(currentWeaponIndex)) quick->gameObject().SetActive(false);
    currentWeaponIndex = PreviousGun;
    if (hv_Gun* previous = SlotGun(currentWeaponIndex)) previous->gameObject().SetActive(true);
    isFastFire = false;
    // Switching stays closed if the round ended while the quick action was still running.
    m_canSwich = !m_roundEnded;
}

// Leaves currentWeaponIndex untouched, so ReleaseWeapons(false) brings back the same weapon, while
// ReleaseWeapons(true) starts again from the first filled slot.
void hv_GunManager::BlockAllWeapons() {
    for (const auto& gun : PlayerEquip)
        if (gun) gun->gameObject().SetActive(false);
    if (GunHud* hud = Hud()) hud->BlockCrosshair(true);
    m_canSwich = false;
    if (LoadoutHolder* holder = Holder()) holder->SetWeaponBlocked(true);
}

void hv_GunManager::ReleaseWeapons(bool takeFirst) {
    m_canSwich = true;
    if (GunHud* hud = Hud()) hud->BlockCrosshair(false);
    if (takeFirst) currentWeaponIndex = FirstFilledSlot();
    TakeWeapon(SlotGun(currentWeaponIndex));
    if (LoadoutHolder* holder = Holder()) holder->SetWeaponBlocked(false);
}

// CurrentGun is refreshed once per update; the slot lookup covers calls made before the first
// refresh, such as the weapon event raised in Start.
hv_Gun* hv_GunManager::GetCurrentWeapon() const { return CurrentGun ? CurrentGun.get() : SlotGun(currentWeaponIndex); }

int hv_GunManager::GetCurrentGunID() const {
    const hv_Gun* gun = GetCurrentWeapon();
    return gun ? gun->GunID : -1;
}

void hv_GunManager::ChangeTo(int allGunsIndex) {
    if (allGunsIndex < 0 || allGunsIndex >= static_cast<int>(AllGuns.size()) || !AllGuns[allGunsIndex]) return;
    // The routine puts the held weapon away before its first wait, so the slot is refilled after it starts.
    StartCoroutine(ChangeGun(currentWeaponIndex, AllGuns[allGunsIndex], currentWeaponIndex));
    PlayerEquip[currentWeaponIndex] = AllGuns[allGunsIndex];
}

// Same bounds and null checks as ChangeTo, but the swap finishes within the call, without routine,
// animation or delay.
void hv_GunManager::ChangeToInstant(int allGunsIndex) {
    if (allGunsIndex < 0 || allGunsIndex >= static_cast<int>(AllGuns.size()) || !AllGuns[allGunsIndex]) return;
    PlayerEquip[currentWeaponIndex] = AllGuns[allGunsIndex];
    DeactivateAllGuns();
    TakeWeapon(AllGuns[allGunsIndex].get());
    hv_EventHandler::ChangeWeaponEvent(AllGuns[allGunsIndex]->GunID);
}

void hv_GunManager::ThrwoCurrent(bool AutoDestroy) {
    hv_Gun* gun = SlotGun(currentWeaponIndex);
    if (!gun) return;
    GunDropTarget* target = engine::FindObjectOfType<GunDropTarget>();
    if (!target) {
        engine::Debug::Log("Need a 'Pick Up Manager' in scene!");
        return;
    }
    const engine::Vector3 position = TrowPoint ? TrowPoint->position() : transform().position();
    target->TrownGun(gun->GunID, position, DropAmmo(*gun), AutoDestroy);
    // The dropped weapon leaves the loadout, so it cannot be both on the ground and in the hands.
    gun->gameObject().SetActive(false);
    PlayerEquip[currentWeaponIndex] = nullptr;
    if (LoadoutBar* bar = Bar()) bar->ReplaceSlot(currentWeaponIndex, nullptr);
    isFastFire = false;
    currentWeaponIndex = FirstFilledSlot();
    // Refreshed here rather than at the next update, because GetCurrentGunID below would otherwise
    // report the dropped weapon. With no weapon left the index becomes 0 and the event carries -1.
    CurrentGun = engine::Ref<hv_Gun>(SlotGun(currentWeaponIndex));
    TakeWeapon(CurrentGun.get());
    hv_EventHandler::ChangeWeaponEvent(GetCurrentGunID());
}

// In Bullets mode the reserve is counted in rounds and is converted to whole magazines: 90 rounds
// at 30 per magazine give 3. A magazine size of zero gives 0 instead of dividing by it.
std::array<int, 2> hv_GunManager::DropAmmo(const hv_Gun& gun) const {
    int reserve = gun.numberOfClips;
    const hv_GameData* data = GetGameData();
    if (data && data->AmmoType == AmmunitionType::Bullets)
        reserve = gun.bulletsPerClip > 0 ? reserve / gun.bulletsPerClip : 0;
    return {reserve, gun.bulletsLeft};
}

void hv_GunManager::PickUpGun(const GunPickUpData& e) {
    if (!engine::FindObjectOfType<GunDropTarget>()) {
        engine::Debug::Log("Need a 'Pick Up Manager' in scene!");
        return;
    }
    for (const auto& gun : PlayerEquip) {
        if (gun && gun->GunID == e.ID) {
            gun->OnPickUpAmmo(e.Bullets, e.Clips, 1);
            return;
        }
    }
    hv_Gun* taken = GetGunOnListById(e.ID);
    if (!taken) return;  // logged; the loadout stays as it is
    // The one-time set-up runs first: it points the weapon at its record (its family picks the slot), and the
    // pick-up's reserve (whole magazines) is then converted exactly once.
    taken->Initialized();
    // The held weapon, and the id and ammunition of the replaced one, are captured before the slot
    // is overwritten. Held and replaced can differ: picking up a grenade while holding a rifle
    // puts the rifle away but drops the old grenade.
    engine::Ref<hv_Gun> held(SlotGun(currentWeaponIndex));
    const int slot = PickUpSlot(taken->Info().Type);
    hv_Gun* replaced = SlotGun(slot);
    const int droppedID = replaced ? replaced->GunID : -1;
    const std::array<int, 2> droppedAmmo = replaced ? DropAmmo(*replaced) : std::array<int, 2>{3, 30};
    PlayerEquip[slot] = engine::Ref<hv_Gun>(*taken);
    currentWeaponIndex = slot;
    const hv_GameData* data = GetGameData();
    const bool inRounds = data && data->AmmoType == AmmunitionType::Bullets;
    // Reverse of DropAmmo: 3 magazines of 30 become 90 rounds in Bullets mode, and otherwise stay
    // 3.
    taken->numberOfClips = inRounds ? e.Clips * taken->bulletsPerClip : e.Clips;
    taken->bulletsLeft = e.Bullets;
    taken->Setup(true);
    if (LoadoutBar* bar = Bar()) bar->ReplaceSlot(slot, taken);
    StartCoroutine(PickUpRoutine(held, engine::Ref<hv_Gun>(*taken), droppedID, droppedAmmo, replaced != nullptr));
}

int hv_GunManager::PickUpSlot(GunType type) const {
    if (type == GunType::Knife) return KnifeSlot;
    if (type == GunType::Grenade) return SpecialSlot;
    // Firearms take the first empty slot of the two. With both full, the secondary is replaced
    // only while it is the held slot; holding the knife or grenade replaces the primary.
    for (int slot : {PrimarySlot, SecondarySlot})
        if (!SlotGun(slot)) return slot;
    return currentWeaponIndex == SecondarySlot ? SecondarySlot : PrimarySlot;
}

engine::Routine hv_GunManager::PickUpRoutine(engine::Ref<hv_Gun> held, engine::Ref<hv_Gun> taken, int droppedID,
                                             std::array<int, 2> droppedAmmo, bool replaced) {
    m_canSwich = false;
    if (HeadAnimator) HeadAnimator->Play("TakeGun", 0, 0.0f);
    if (held) held->DisableWeapon(false);
    co_await engine::WaitForSeconds(PickUpTime);
    DeactivateAllGuns();
    TakeWeapon(taken.get());
    // The replaced weapon appears on the ground only now, with the ammunition recorded at pick-up
    // time. Filling an empty slot drops nothing.
    if (replaced) {
        if (GunDropTarget* target = engine::FindObjectOfType<GunDropTarget>()) {
            const engine::Vector3 position = TrowPoint ? TrowPoint->position() : transform().position();
            target->TrownGun(droppedID, position, droppedAmmo, false);
        }
    }
    hv_EventHandler::ChangeWeaponEvent(GetCurrentGunID());
}

// States 0 to 2 set the animator's Reload parameter, 3 blends into the Insert state over 0.2, and
// other values are ignored.
void hv_GunManager::HeadAnimation(int state, float speed) {
    (void)speed;
    if (!HeadAnimator) return;
    if (state >= 0 && state <= 2)
        HeadAnimator->SetInteger("Reload", state);
    else if (state == 3)
        HeadAnimator->CrossFade("Insert", 0.2f, 0);
}

void hv_GunManager::PlaySound(int id) {
    if (id != 0 || !ASource || !SwitchFireAudioClip) return;
    ASource->PlayOneShot(SwitchFireAudioClip);
}

void hv_GunManager::OnMatchStart() { m_isGameStarted = true; }

// StopAllCoroutines cuts off a switch or pick-up still waiting, which would otherwise draw a
// weapon after the round. m_roundEnded is kept apart from m_canSwich because TakeWeapon sets the
// latter again.
void hv_GunManager::OnRoundEnd() {
    m_roundEnded = true;
    m_canSwich = false;
    StopAllCoroutines();
    for (const auto& gun : PlayerEquip)
        if (gun) gun->OnRoundEnd();
}

int hv_GunManager::NextFilledSlot(int step) const {
    for (int i = 1; i < SlotCount; ++i) {
        // Adding SlotCount before the second remainder keeps the index positive, since a C++
        // remainder can be negative: from slot 0 with step -1, -1 % 4 is -1, plus 4 gives 3. The
        // loop stops at three steps, so it does not revisit the current slot.
        const int slot = ((currentWeaponIndex + step * i) % SlotCount + SlotCount) % SlotCount;
        if (SlotGun(slot)) return slot;
    }
    return currentWeaponIndex;
}

int hv_GunManager::FirstFilledSlot() const {
    for (int slot = 0; slot < SlotCount; ++slot)
        if (SlotGun(slot)) return slot;
    return 0;
}

// Range check and null slot give the same null result, so callers need a single test.
hv_Gun* hv_GunManager::SlotGun(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(PlayerEquip.size())) return nullptr;
    return PlayerEquip[slot].get();
}

void hv_GunManager::DeactivateAllGuns() {
    for (const auto& gun : AllGuns)
        if (gun && gun->gameObject().activeSelf()) gun->gameObject().SetActive(false);
}

LoadoutHolder* hv_GunManager::Holder() const { return transform().root().gameObject().GetComponent<LoadoutHolder>(); }

}  // namespace game

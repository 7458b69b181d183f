/*
 * Runs the loadout code of hv_GunManager: filling the four slots, switching, quick knife and
 * grenade, blocking, dropping and picking up. Each test builds a LoadoutRig, acts through keys,
 * the wheel, events or direct calls, and then reads the slots, the active weapon objects and what
 * the fakes recorded. A switch has two halves: currentWeaponIndex changes at once, while the
 * weapon objects and the change event follow after a delay. Tests therefore check once before and
 * once after stepping past that delay, and CanSwich tells whether a change is still running.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/time/Time.h"
#include "game/content/ProjectileTemplates.h"
#include "game/core/EventHandler.h"
#include "game/core/GameData.h"
#include "game/core/GameInput.h"
#include "game/core/UpdateManager.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunDropTarget.h"
#include "game/weapons/GunHud.h"
#include "game/weapons/GunManager.h"
#include "game/weapons/LoadoutBar.h"
#include "game/weapons/LoadoutHolder.h"
#include "game/weapons/Projectile.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;
using engine::KeyCode;

namespace {

// The result is also used as an index into AllGuns. That works in rigs with the default weapon
// list, where AllGuns is filled in the order of the weapon table.
int WeaponID(const char* name) { return GetGameData()->GetWeaponID(name); }
// Relies on the digit keys having consecutive codes: slot 0 gives Alpha1, slot 3 gives Alpha4.
// Slots count from 0, keys from 1.
KeyCode SlotKeyFor(int slot) { return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + slot); }

// The player root's side of the loadout: the network sync's weapon-blocked flag and the match state at spawn.
class FakeLoadoutHolder : public engine::Behaviour, public LoadoutHolder {
public:
    std::vector<bool> blockedFlags;
    // Set by the rig during construction, because the manager asks for it when it spawns.
    bool waiting = false;
    // Keeps the calls in order, so a test sees how often the block was announced and not just its
    // last state.
    void SetWeaponBlocked(bool blocked) override { blockedFlags.push_back(blocked); }
    bool WaitingForMatch() const override { return waiting; }
};

class FakeHud : public engine::Behaviour, public GunHud, public LoadoutBar {
public:
    bool crosshairBlocked = false;
    std::vector<int> barSlots;
    size_t initialLoadoutSize = 0;
    void UpdateWeaponState(const hv_Gun&) override {}
    void ChangeCrosshair(int) override {}
    void BlockCrosshair(bool blocked) override { crosshairBlocked = blocked; }
    void CrosshairOnAim(bool) override {}
    void SetFireTypeText(const std::string&) override {}
    void AddLeftNotifier(const std::string&) override {}
    void SetInitLoadout(const std::vector<engine::Ref<hv_Gun>>& equip) override { initialLoadoutSize = equip.size(); }
    void ChangeWeapon(int slot) override { barSlots.push_back(slot); }
    void ReplaceSlot(int slot, hv_Gun* gun) override {
        if (!gun) barSlots.push_back(-1 - slot);
    }
};

struct Drop {
    int gunID;
    // First the whole magazines in reserve, then the rounds left in the weapon's own magazine: {3,
    // 17} is three full magazines and 17 loaded rounds.
    std::array<int, 2> ammo;
    bool autoDestroy;
};

class FakeDropTarget : public engine::Behaviour, public GunDropTarget {
public:
    std::vector<Drop> drops;
    void TrownGun(int gunID, const engine::Vector3&, const std::array<int, 2>& ammo, bool autoDestroy) override {
        drops.push_back({gunID, ammo, autoDestroy});
    }
};

struct RigSetup {
    PlayerClass playerClass = PlayerClass::Assault;
    // Weapons the player model carries, by record name; the default carries every weapon of the table.
    std::vector<std::string> carried;
    // When false, the scene has no GunDropTarget at all, which makes the manager refuse drops and
    // pick-ups that would need one.
    bool withDropTarget = true;
    // Separate from matchStarted: this is what the holder answers at spawn, the other decides
    // whether the rig raises the match start event.
    bool waitingMatch = false;
    bool matchStarted = true;
};

// A player root with the loadout manager, its weapons (inactive, as in the player template) and the holder, in
// a scene with the update manager, the HUD and a pick-up manager.
class LoadoutRig {
public:
    // Builds the scene inside the construction bracket, subscribes to weapon changes, then runs
    // one frame and raises the match start. The order matters: the subscription has to come before
    // that frame, or the event for the first drawn weapon would be missed.
    explicit LoadoutRig(RigSetup setup = {}) {
        // An empty list stands for the whole weapon table, so a model that carries nothing cannot
        // be asked for through this field.
        if (setup.carried.empty()) setup.carried = GetGameData()->AllWeaponStringList();
        RegisterProjectileTemplates(tw.world());
        engine::Input::AddSource(input);
        tw->BeginConstruction();
        GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
        hud = &GameObject::Create("HUD").AddComponent<FakeHud>();
        if (setup.withDropTarget) drops = &GameObject::Create("PickUpManager").AddComponent<FakeDropTarget>();
        GameObject& root = GameObject::Create("Player");
        holder = &root.AddComponent<FakeLoadoutHolder>();
        holder->waiting = setup.waitingMatch;
        manager = &root.AddComponent<hv_GunManager>();
        manager->ChosenClass = setup.playerClass;
        for (const std::string& name : setup.carried) {
            GameObject& weapon = GameObject::Create(name);
            weapon.transform().SetParent(&root.transform());
            auto& gun = weapon.AddComponent<hv_Gun>();
            gun.GunID = WeaponID(name.c_str());
            gun.bulletsPerClip = 30;
            gun.numberOfClips = 4;
            gun.grenade = "FragGrenade";
            weapon.SetActive(false);
            // AllGuns keeps the order of setup.carried. With a shortened list, a weapon's ID is no
            // longer its index here.
            manager->AllGuns.emplace_back(gun);
        }
        tw->EndConstruction();
        changes = hv_EventHandler::OnChangeWeapon().Add(*hud, [this](int id) { changeEvents.push_back(id); });
        tw.Step(1);
        if (setup.matchStarted) hv_EventHandler::CallOnMatchStart();
        // Puts the events of the start aside, so changeEvents holds just what a test causes. The
        // clear after the move is needed because a moved-from vector has no guaranteed content.
        startEvents = std::move(changeEvents);
        changeEvents.clear();
    }

    // Gives null for an empty slot, so a test that empties slots has to check before using the
    // result.
    hv_Gun* Slot(int slot) const { return manager->PlayerEquip[slot].get(); }
    // Slots whose weapon object is active.
    std::vector<int> ActiveSlots() const {
        std::vector<int> active;
        for (int slot = 0; slot < hv_GunManager::SlotCount; ++slot)
            if (Slot(slot) && Slot(slot)->gameObject().activeSelf()) active.push_back(slot);
        return active;
    }
    void Tap(KeyCode key) {
        input->Tap(key);
        tw.Step(1);
    }
    // Holds the axis for exactly one frame. Left set, it would count as further scrolling in the
    // frames that follow.
    void Scroll(float direction) {
        input->SetAxis("Mouse ScrollWheel", direction);
        tw.Step(1);
        input->ClearAxis("Mouse ScrollWheel");
    }
    // Adds 0.1 s to the manager's own put-away time, so the change is complete whichever frame it
    // ends in.
    void FinishSwitch() { tw.StepSeconds(manager->SwichTime + 0.1); }

    hvtest::TestWorld tw;
    std::shared_ptr<engine::ScriptedInputSource> input = std::make_shared<engine::ScriptedInputSource>();
    FakeHud* hud = nullptr;
    // Stays null when the rig is built without a drop target.
    FakeDropTarget* drops = nullptr;
    FakeLoadoutHolder* holder = nullptr;
    hv_GunManager* manager = nullptr;
    std::vector<int> startEvents;  // change events raised by the first frame
    std::vector<int> changeEvents;
    SubscriptionId changes = 0;
};

}  // namespace

TEST(GunManager, EquipsTheChosenClassFromTheSettingsAssetAndDrawsOnlyTheFirstSlot) {
    struct Case {
        PlayerClass playerClass;
        std::array<const char*, 4> slots;  // primary, secondary, special, knife
    };
    // Four classes share pistol and knife and differ in the primary weapon; Engineer also has the
    // Molotov in the special slot where the others have the Grenade.
    for (const Case& c : {Case{PlayerClass::Assault, {"Assault Rifle", "Pistol", "Grenade", "Knife"}},
                          Case{PlayerClass::Recon, {"Sniper", "Pistol", "Grenade", "Knife"}},
                          Case{PlayerClass::Support, {"Shotgun", "Pistol", "Grenade", "Knife"}},
                          Case{PlayerClass::Engineer, {"SMG", "Pistol", "Molotov", "Knife"}}}) {
        SCOPED_TRACE(std::string(ToString(c.playerClass)));
        RigSetup setup;
        setup.playerClass = c.playerClass;
        LoadoutRig rig(setup);
        for (int slot = 0; slot < hv_GunManager::SlotCount; ++slot) {
            ASSERT_NE(rig.Slot(slot), nullptr);
            EXPECT_EQ(rig.Slot(slot)->GunID, WeaponID(c.slots[slot]));
            // The weapons that stay hidden must be initialized as well, since a later switch or
            // quick action uses them straight away.
            EXPECT_TRUE(rig.Slot(slot)->isInitialized);
        }
        EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{0});
        EXPECT_EQ(rig.manager->GetCurrentGunID(), WeaponID(c.slots[0]));
        // Filling four slots raises a single change event, the one for the weapon that is drawn.
        EXPECT_EQ(rig.startEvents, std::vector<int>{WeaponID(c.slots[0])});
        EXPECT_EQ(rig.hud->initialLoadoutSize, 4u);
        EXPECT_TRUE(rig.manager->CanSwich());
    }
}

TEST(GunManager, AWeaponTheModelDoesNotCarryLeavesItsSlotEmptyAndTheFirstFilledSlotIsDrawn) {
    RigSetup setup;
    // Pistol and knife belong in slots 1 and 3, so slots 0 and 2 stay null and the draw begins at
    // slot 1.
    setup.carried = {"Pistol", "Knife"};
    LoadoutRig rig(setup);
    EXPECT_EQ(rig.Slot(0), nullptr);
    EXPECT_EQ(rig.Slot(2), nullptr);
    EXPECT_EQ(rig.manager->currentWeaponIndex, 1);
    EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{1});
    EXPECT_TRUE(rig.manager->CanSwich());
    // The wheel goes between the two weapons the loadout has.
    rig.Scroll(1.0f);
    // One notch up from slot 1 passes over the empty slot 2 and lands on 3.
    EXPECT_EQ(rig.manager->currentWeaponIndex, 3);
    rig.FinishSwitch();
    rig.Scroll(1.0f);
    // From 3 the wheel wraps to 0, finds it empty and goes on to 1.
    EXPECT_EQ(rig.manager->currentWeaponIndex, 1);
    rig.FinishSwitch();
    EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{1});
    EXPECT_TRUE(rig.manager->CanSwich());
}

TEST(GunManager, KeysAndWheelSwitchAfterThePutAwayDelay) {
    struct Case {
        const char* name;
        int from;
        std::function<void(LoadoutRig&)> act;
        int expected;
    };
    // Both helpers return a closure that holds its key or direction by value, so the table can
    // store them after the helper call has ended.
    auto key = [](KeyCode k) { return [k](LoadoutRig& rig) { rig.Tap(k); }; };
    auto wheel = [](float d) { return [d](LoadoutRig& rig) { rig.Scroll(d); }; };
    // Covers both wrap directions: up from 3 gives 0 and down from 0 gives 3.
    for (const Case& c : {Case{"key 2", 0, key(KeyCode::Alpha2), 1}, Case{"key 4", 0, key(KeyCode::Alpha4), 3},
                          Case{"key 1 from 3", 3, key(KeyCode::Alpha1), 0}, Case{"wheel up", 0, wheel(1.0f), 1},
                          Case{"wheel up wraps", 3, wheel(1.0f), 0}, Case{"wheel down wraps", 0, wheel(-1.0f), 3},
                          Case{"wheel down", 2, wheel(-1.0f), 1}}) {
        SCOPED_TRACE(c.name);
        LoadoutRig rig;
        if (c.from != 0) {
            rig.Tap(SlotKeyFor(c.from));
            rig.FinishSwitch();
        }
        // Drops the event of the switch that brought the rig to its starting slot, so that the
        // later comparison sees one entry.
        rig.changeEvents.clear();
        ASSERT_EQ(rig.ActiveSlots(), std::vector<int>{c.from});
        // The held slot's own key does nothing.
        rig.Tap(SlotKeyFor(c.from));
        EXPECT_TRUE(rig.manager->CanSwich());
        EXPECT_EQ(rig.manager->currentWeaponIndex, c.from);
        c.act(rig);
        // The slot changes at once; the old weapon stays out while it is put away and nothing else switches.
        EXPECT_EQ(rig.manager->currentWeaponIndex, c.expected);
        EXPECT_FALSE(rig.manager->CanSwich());
        EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{c.from});
        EXPECT_TRUE(rig.changeEvents.empty());
        // Pressed in the middle of the change: the request is dropped and not kept for later, as
        // the slot after FinishSwitch is still the expected one.
        rig.Tap(KeyCode::Alpha3);
        EXPECT_EQ(rig.manager->currentWeaponIndex, c.expected);
        rig.FinishSwitch();
        EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{c.expected});
        // Exactly one event, raised when the new weapon comes out and not when the key is pressed.
        EXPECT_EQ(rig.changeEvents, std::vector<int>{rig.Slot(c.expected)->GunID});
        EXPECT_EQ(rig.manager->GetCurrentWeapon(), rig.Slot(c.expected));
        EXPECT_TRUE(rig.manager->CanSwich());
    }
}

// The quick grenade returns the weapon only once the grenade has left the hand: a grenade weapon without
// animations would otherwise be put away before its throw delay and lose the throw.
TEST(GunManager, QuickKnifeStrikesAndQuickGrenadeThrowsThenTheyReturnToThePreviousWeapon) {
    struct Case {
        KeyCode key;
        int quickSlot;
        int from;
    };
    for (const Case& c :
         {Case{KeyCode::V, hv_GunManager::KnifeSlot, 0}, Case{KeyCode::V, hv_GunManager::KnifeSlot, 1},
          Case{KeyCode::G, hv_GunManager::SpecialSlot, 0}, Case{KeyCode::G, hv_GunManager::SpecialSlot, 3}}) {
        SCOPED_TRACE(std::string(engine::ToString(c.key)) + " from " + std::to_string(c.from));
        LoadoutRig rig;
        if (c.from != 0) {
            rig.Tap(SlotKeyFor(c.from));
            rig.FinishSwitch();
        }
        hv_Gun& quick = *rig.Slot(c.quickSlot);
        // A time in the past makes the weapon ready to attack at once. It also serves as a marker:
        // a value above 0 afterwards shows that an attack took place.
        quick.nextFireTime = -10.0f;
        const int reserve = quick.numberOfClips;
        rig.Tap(c.key);
        // The knife's attack is instant; it has struck and spent no round.
        EXPECT_GT(quick.nextFireTime, 0.0f);
        // Only the grenade is still under way after the key frame, as it waits for its throw
        // delay. During that time it is the weapon in hand and PreviousGun remembers the slot to
        // go back to.
        if (c.key == KeyCode::G) {
            EXPECT_TRUE(rig.manager->isFastFire);
            EXPECT_EQ(rig.manager->PreviousGun, c.from);
            EXPECT_EQ(rig.manager->currentWeaponIndex, c.quickSlot);
            EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{c.quickSlot});
            // No switch and no second quick action while it runs.
            rig.Tap(KeyCode::Alpha2);
            rig.Scroll(1.0f);
            rig.Tap(KeyCode::V);
            EXPECT_EQ(rig.manager->currentWeaponIndex, c.quickSlot);
        }
        // The throw leaves after DelayFire; the extra 0.2 s covers the return to the previous
        // weapon.
        rig.tw.StepSeconds(quick.DelayFire + 0.2);
        EXPECT_FALSE(rig.manager->isFastFire);
        EXPECT_EQ(rig.manager->currentWeaponIndex, c.from);
        EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{c.from});
        EXPECT_TRUE(rig.manager->CanSwich());
        const size_t thrown = engine::FindObjectsOfType<hv_Projectile>().size();
        if (c.key == KeyCode::G) {
            EXPECT_EQ(thrown, 1u);
            // One grenade from the reserve refills the magazine.
            EXPECT_EQ(quick.bulletsLeft, quick.bulletsPerClip);
            EXPECT_EQ(quick.numberOfClips, reserve - 1);
        } else {
            // The same key path must not spawn a projectile for the knife, and its magazine stays
            // full because a strike costs nothing.
            EXPECT_EQ(thrown, 0u);
            EXPECT_EQ(quick.bulletsLeft, quick.bulletsPerClip);
        }
    }
}

TEST(GunManager, QuickActionsWaitForTheMatchToStart) {
    RigSetup setup;
    setup.matchStarted = false;
    LoadoutRig rig(setup);
    // With the fire rate out of the way, the missing match start is the reason left for refusing
    // the grenade.
    rig.Slot(hv_GunManager::SpecialSlot)->nextFireTime = -10.0f;
    for (KeyCode key : {KeyCode::V, KeyCode::G}) {
        rig.Tap(key);
        EXPECT_FALSE(rig.manager->isFastFire);
        EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{0});
    }
    hv_EventHandler::CallOnMatchStart();
    rig.Tap(KeyCode::V);
    // After the strike the held weapon is back within a frame, with no put-away delay as in a
    // normal switch.
    rig.tw.Step(1);
    EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{0});
    EXPECT_GT(rig.Slot(hv_GunManager::KnifeSlot)->nextFireTime, 0.0f);
}

// A firearm put into the knife or special slot (by ChangeTo) never runs as a quick knife or quick grenade.
TEST(GunManager, QuickActionsNeedAKnifeOrAGrenadeInTheirSlot) {
    for (KeyCode key : {KeyCode::V, KeyCode::G}) {
        SCOPED_TRACE(engine::ToString(key));
        LoadoutRig rig;
        const int slot = key == KeyCode::V ? hv_GunManager::KnifeSlot : hv_GunManager::SpecialSlot;
        hv_Gun* sniper = rig.manager->AllGuns[WeaponID("Sniper")].get();
        // Writes the slot directly, so nothing else changes: the rifle stays in hand and no switch
        // is running when the key comes.
        rig.manager->PlayerEquip[slot] = engine::Ref<hv_Gun>(*sniper);
        sniper->nextFireTime = -10.0f;
        rig.Tap(key);
        rig.tw.StepSeconds(1.0);
        EXPECT_FALSE(rig.manager->isFastFire);
        EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{0});
        // The exact comparison works because the value is never computed with; any attack would
        // have replaced it.
        EXPECT_EQ(sniper->nextFireTime, -10.0f);
    }
}

TEST(GunManager, QuickGrenadeIsRefusedWithAnEmptyMagazineOrBeforeTheFireRatePassed) {
    // Each pass leaves a single reason to refuse: either the magazine is empty and the time is
    // fine, or the magazine is full and the weapon counts as just used.
    for (bool emptyMagazine : {true, false}) {
        SCOPED_TRACE(emptyMagazine ? "empty" : "fire rate");
        LoadoutRig rig;
        hv_Gun& grenade = *rig.Slot(hv_GunManager::SpecialSlot);
        if (emptyMagazine) {
            grenade.nextFireTime = -10.0f;
            grenade.bulletsLeft = 0;
        } else {
            // Set to the current time, the field stands for an attack made just now. The tap comes
            // one frame later, long before the fire rate has passed.
            grenade.nextFireTime = engine::Time::time();
        }
        rig.Tap(KeyCode::G);
        EXPECT_FALSE(rig.manager->isFastFire);
        EXPECT_EQ(rig.manager->currentWeaponIndex, 0);
        EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{0});
    }
}

TEST(GunManager, BlockedWeaponsOrInputSwitchNothing) {
    struct Case {
        const char* name;
        std::function<void(LoadoutRig&)> block;
        std::function<void(LoadoutRig&)> unblock;  // null: stays blocked
    };
    for (const Case& c : {Case{"chat input block", [](LoadoutRig&) { hv_Game::Input::SetBlock(Blocker::Chat, true); },
                               [](LoadoutRig&) { hv_Game::Input::SetBlock(Blocker::Chat, false); }},
                          Case{"chat open", [](LoadoutRig&) { GetGameData()->isChating = true; },
                               [](LoadoutRig&) { GetGameData()->isChating = false; }},
                          Case{"weapons blocked", [](LoadoutRig& rig) { rig.manager->BlockAllWeapons(); },
                               [](LoadoutRig& rig) { rig.manager->ReleaseWeapons(true); }},
                          Case{"round ended", [](LoadoutRig&) { hv_EventHandler::OnRoundEndEvent(); }, nullptr}}) {
        SCOPED_TRACE(c.name);
        LoadoutRig rig;
        rig.Slot(hv_GunManager::SpecialSlot)->nextFireTime = -10.0f;
        // Two snapshots are needed because the blocks differ: BlockAllWeapons hides the weapons,
        // while chat leaves them visible. Input must not change what the block left, and lifting
        // it must bring back the first snapshot.
        const std::vector<int> activeBefore = rig.ActiveSlots();
        c.block(rig);
        const std::vector<int> activeBlocked = rig.ActiveSlots();
        for (KeyCode key : {KeyCode::Alpha1, KeyCode::V, KeyCode::G}) rig.Tap(key);
        rig.Scroll(-1.0f);
        rig.Tap(KeyCode::Alpha2);
        // Waits out a full switch, so that one started in spite of the block would show up in the
        // checks below.
        rig.FinishSwitch();
        EXPECT_EQ(rig.manager->currentWeaponIndex, 0);
        EXPECT_FALSE(rig.manager->isFastFire);
        EXPECT_EQ(rig.ActiveSlots(), activeBlocked);
        EXPECT_TRUE(rig.changeEvents.empty());
        // The end of a round has no counterpart to lift it, so that case ends here.
        if (!c.unblock) continue;
        c.unblock(rig);
        EXPECT_EQ(rig.ActiveSlots(), activeBefore);
        // Shows that the block is really gone: the same key that did nothing before now changes
        // the slot.
        rig.Tap(KeyCode::Alpha2);
        EXPECT_EQ(rig.manager->currentWeaponIndex, 1);
    }
}

TEST(GunManager, BlockingHidesEveryWeaponAndTheCrosshairAndTellsTheOthers) {
    RigSetup setup;
    // The manager blocks itself at spawn when the holder says it is waiting. The rig still raises
    // the match start, so that event alone does not lift the block; ReleaseWeapons does.
    setup.waitingMatch = true;
    LoadoutRig rig(setup);
    EXPECT_TRUE(rig.ActiveSlots().empty());
    EXPECT_TRUE(rig.hud->crosshairBlocked);
    EXPECT_FALSE(rig.manager->CanSwich());
    EXPECT_EQ(rig.holder->blockedFlags, std::vector<bool>{true});
    rig.manager->ReleaseWeapons(false);
    EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{0});
    EXPECT_FALSE(rig.hud->crosshairBlocked);
    EXPECT_TRUE(rig.manager->CanSwich());
    // The full history is compared: one announcement for the block and one for the release, with
    // no repeats in between.
    EXPECT_EQ(rig.holder->blockedFlags, (std::vector<bool>{true, false}));
}

TEST(GunManager, DroppingTheHeldWeaponEmptiesItsSlotAndDrawsTheFirstWeaponLeft) {
    struct Case {
        int held;
        int expectedNext;
        bool autoDestroy;
    };
    // The next weapon is the first filled slot counted from 0, not the neighbour: dropping slot 3
    // leads to 0, and dropping slot 0 leads to 1.
    for (const Case& c : {Case{0, 1, true}, Case{1, 0, false}, Case{3, 0, true}}) {
        SCOPED_TRACE(c.held);
        LoadoutRig rig;
        if (c.held != 0) {
            rig.Tap(SlotKeyFor(c.held));
            rig.FinishSwitch();
        }
        rig.changeEvents.clear();
        // The pointer is kept because the slot is about to be emptied. The weapon object itself
        // remains part of the player model and is merely made inactive.
        hv_Gun* held = rig.Slot(c.held);
        held->bulletsLeft = 17;
        held->numberOfClips = 95;  // rounds: three whole magazines of 30
        const int heldID = held->GunID;
        rig.manager->ThrwoCurrent(c.autoDestroy);
        ASSERT_EQ(rig.drops->drops.size(), 1u);
        EXPECT_EQ(rig.drops->drops[0].gunID, heldID);
        // The reserve is handed on in whole magazines: 95 / 30 = 3, and the 5 rounds over are not
        // passed along. The 17 loaded rounds go as they are.
        EXPECT_EQ(rig.drops->drops[0].ammo, (std::array<int, 2>{3, 17}));
        EXPECT_EQ(rig.drops->drops[0].autoDestroy, c.autoDestroy);
        EXPECT_EQ(rig.Slot(c.held), nullptr);
        EXPECT_FALSE(held->gameObject().activeSelf());
        EXPECT_EQ(rig.manager->currentWeaponIndex, c.expectedNext);
        EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{c.expectedNext});
        EXPECT_EQ(rig.changeEvents, std::vector<int>{rig.Slot(c.expectedNext)->GunID});
        // Checked without stepping the world: a drop draws the next weapon at once, with no
        // put-away delay.
        EXPECT_TRUE(rig.manager->CanSwich());
    }
}

// With nobody to take the weapon, the drop does nothing; emptying the slot first would lose the
// weapon for good.
TEST(GunManager, DroppingWithoutAPickUpManagerKeepsTheWeapon) {
    RigSetup setup;
    setup.withDropTarget = false;
    LoadoutRig rig(setup);
    hv_Gun* held = rig.Slot(0);
    rig.manager->ThrwoCurrent(false);
    EXPECT_EQ(rig.Slot(0), held);
    EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{0});
    EXPECT_EQ(rig.manager->GetCurrentGunID(), held->GunID);
}

TEST(GunManager, ChangeToPutsTheCarriedWeaponIntoTheHeldSlot) {
    for (bool instant : {false, true}) {
        SCOPED_TRACE(instant ? "instant" : "through the switch");
        LoadoutRig rig;
        hv_Gun* rifle = rig.Slot(0);
        const int sniperIndex = WeaponID("Sniper");  // AllGuns follows the weapon table here
        hv_Gun* sniper = rig.manager->AllGuns[sniperIndex].get();
        if (instant)
            rig.manager->ChangeToInstant(sniperIndex);
        else
            rig.manager->ChangeTo(sniperIndex);
        // The slot holds the new weapon right away in both variants. They differ in when the
        // objects are swapped: at once, or after the put-away time.
        EXPECT_EQ(rig.Slot(0), sniper);
        if (!instant) {
            EXPECT_FALSE(rig.manager->CanSwich());
            rig.FinishSwitch();
        }
        EXPECT_FALSE(rifle->gameObject().activeSelf());
        // The held index stays 0 through the change; what changes is the weapon behind it, so the
        // event with the sniper's ID is how listeners learn of it.
        EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{0});
        EXPECT_EQ(rig.changeEvents, std::vector<int>{sniper->GunID});
        EXPECT_TRUE(rig.manager->CanSwich());
    }
}

TEST(GunManager, PickingUpPutsTheWeaponInItsFamilySlotAndDropsTheReplacedOneAfterTheDelay) {
    struct Case {
        const char* name;
        int held;
        const char* picked;
        int expectedSlot;
        const char* dropped;  // null: nothing dropped
    };
    // A held primary or secondary is replaced by the sniper in its own slot, so with the pistol
    // out it goes to slot 1. A held knife or grenade is not given up for a firearm, which then
    // goes to slot 0. The Molotov goes to the special slot whatever is held.
    for (const Case& c : {Case{"rifle for sniper", 0, "Sniper", 0, "Assault Rifle"},
                          Case{"pistol for sniper", 1, "Sniper", 1, "Pistol"},
                          Case{"held knife stays", 3, "Sniper", 0, "Assault Rifle"},
                          Case{"held grenade stays", 2, "Shotgun", 0, "Assault Rifle"},
                          Case{"molotov for grenade", 0, "Molotov", 2, "Grenade"}}) {
        SCOPED_TRACE(c.name);
        LoadoutRig rig;
        if (c.held != 0) {
            rig.Tap(SlotKeyFor(c.held));
            rig.FinishSwitch();
        }
        rig.changeEvents.clear();
        // Fetched before the pick-up, since afterwards the slot already holds the new weapon. Its
        // 95 reserve rounds and 7 loaded ones must come out in the drop as {3, 7}.
        hv_Gun* replaced = rig.Slot(c.expectedSlot);
        replaced->numberOfClips = 95;
        replaced->bulletsLeft = 7;
        hv_Gun* picked = rig.manager->AllGuns[WeaponID(c.picked)].get();
        GunPickUpData e;
        e.ID = picked->GunID;
        e.Clips = 2;
        e.Bullets = 30;
        hv_EventHandler::OnPickUpGun().Invoke(e);
        EXPECT_EQ(rig.Slot(c.expectedSlot), picked);
        EXPECT_EQ(rig.manager->currentWeaponIndex, c.expectedSlot);
        EXPECT_EQ(picked->numberOfClips, 2 * picked->bulletsPerClip);  // two magazines, in rounds
        EXPECT_FALSE(rig.manager->CanSwich());
        // Looks 0.2 s before the end of PickUpTime and then 0.2 s after it, which pins the drop to
        // that delay without depending on the exact frame.
        rig.tw.StepSeconds(rig.manager->PickUpTime - 0.2);
        EXPECT_TRUE(rig.drops->drops.empty());
        rig.tw.StepSeconds(0.4);
        ASSERT_EQ(rig.drops->drops.size(), 1u);
        EXPECT_EQ(rig.drops->drops[0].gunID, WeaponID(c.dropped));
        EXPECT_EQ(rig.drops->drops[0].ammo, (std::array<int, 2>{3, 7}));
        EXPECT_FALSE(rig.drops->drops[0].autoDestroy);
        EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{c.expectedSlot});
        EXPECT_EQ(rig.changeEvents, std::vector<int>{picked->GunID});
        // The knife slot keeps its knife in each of these cases, including the one where the knife
        // was in hand.
        EXPECT_EQ(rig.Slot(hv_GunManager::KnifeSlot)->Info().Type, GunType::Knife);
        EXPECT_TRUE(rig.manager->CanSwich());
    }
}

TEST(GunManager, PickingUpAnEquippedOrUncarriedWeaponLeavesTheLoadoutAlone) {
    for (const char* picked : {"Pistol", "Burst Rifle"}) {
        SCOPED_TRACE(picked);
        RigSetup setup;
        // The Burst Rifle is left out on purpose: it exists in the weapon table but not on this
        // player model. The Pistol is carried and already equipped.
        setup.carried = {"Assault Rifle", "Pistol", "Grenade", "Knife"};
        LoadoutRig rig(setup);
        const std::vector<engine::Ref<hv_Gun>> before = rig.manager->PlayerEquip;
        const int pistolReserve = rig.Slot(1)->numberOfClips;
        GunPickUpData e;
        e.ID = WeaponID(picked);
        e.Clips = 1;
        e.Bullets = 5;
        hv_EventHandler::OnPickUpGun().Invoke(e);
        // Waits past the pick-up delay, so a change or drop that was merely postponed would be
        // seen.
        rig.tw.StepSeconds(rig.manager->PickUpTime + 0.2);
        EXPECT_EQ(rig.manager->PlayerEquip, before);
        EXPECT_EQ(rig.manager->currentWeaponIndex, 0);
        EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{0});
        EXPECT_TRUE(rig.drops->drops.empty());
        EXPECT_TRUE(rig.manager->CanSwich());
        const bool equipped = std::string(picked) == "Pistol";
        // An equipped weapon takes the ammunition instead: one magazine of 30 plus the 5 loose
        // rounds adds 35 to the reserve. The uncarried one leaves the pistol's reserve as it was.
        EXPECT_EQ(rig.Slot(1)->numberOfClips, pistolReserve + (equipped ? 5 + 30 : 0));
    }
}

TEST(GunManager, PickingUpIntoAnEmptySlotDropsNothingAndWithoutAPickUpManagerIsRefused) {
    for (bool withDropTarget : {true, false}) {
        SCOPED_TRACE(withDropTarget ? "empty slot" : "no pick-up manager");
        RigSetup setup;
        setup.carried = {"Assault Rifle", "Pistol", "Knife"};
        setup.withDropTarget = withDropTarget;
        LoadoutRig rig(setup);
        GunPickUpData e;
        e.ID = WeaponID("Pistol");
        // Emptied by hand, since ThrwoCurrent needs a drop target and one of the two passes has
        // none.
        rig.manager->PlayerEquip[1] = nullptr;  // the pistol was dropped earlier
        hv_EventHandler::OnPickUpGun().Invoke(e);
        rig.tw.StepSeconds(rig.manager->PickUpTime + 0.2);
        // With a drop target the pistol returns to slot 1 and is drawn. Without one the pick-up is
        // refused even though nothing would have to be dropped, and the rifle stays in hand.
        const int expectedSlot = withDropTarget ? 1 : 0;
        EXPECT_EQ(rig.manager->currentWeaponIndex, expectedSlot);
        EXPECT_EQ(rig.ActiveSlots(), std::vector<int>{expectedSlot});
        EXPECT_EQ(rig.Slot(1) != nullptr, withDropTarget);
        // The pointer is null in the other pass, so the list may be read only here.
        if (withDropTarget) {
            EXPECT_TRUE(rig.drops->drops.empty());
        }
    }
}

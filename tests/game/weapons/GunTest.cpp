/*
 * Runs an hv_Gun inside a simulated scene and checks its ammunition counts, reload timing, fire
 * modes, aiming and reported state. GunRig builds the scene for a given setup, and the fakes stand
 * in for what the gun talks to: they feed it a player state and a camera, and record the sounds,
 * reports, labels and notices it sends back. A typical test writes the gun's public fields
 * directly, makes a request, steps simulated time and then reads the fields again. The ammunition
 * mode lives in global game data, so GunRig sets it before the gun exists and puts it back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "game/core/EventHandler.h"
#include "game/core/GameData.h"
#include "game/core/UpdateManager.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunAnimation.h"
#include "game/weapons/GunHolder.h"
#include "game/weapons/GunHud.h"
#include "tests/game/weapons/PlayerWithGun.h"
#include "tests/game/weapons/WeaponIds.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;

using namespace weapontest;

namespace {

// The player root's side of the gun: controller state, camera, loadout and network sync.
class FakeHolder : public engine::Behaviour, public GunHolder {
public:
    // Set by a test to choose what the body is doing; the gun reads it through ControllerState().
    PlayerState state = PlayerState::Idle;
    engine::Camera* camera = nullptr;
    int switchSounds = 0;
    // Kept in arrival order, so a test can check the latest state and also that no further report
    // came in.
    std::vector<PlayerFPState> reports;
    PlayerState ControllerState() const override { return state; }
    engine::Camera* PlayerCamera() override { return camera; }
    bool HasLoadout() const override { return true; }
    void PlaySwitchSound() override { ++switchSounds; }
    bool ReportFPState(PlayerFPState s) override {
        reports.push_back(s);
        return true;
    }
};

class GunStateHud : public engine::Behaviour, public GunHud {
public:
    std::string fireType;
    std::vector<std::string> notices;
    // Starts at -1 so that a style set by the gun can be told from one that was never set.
    int crosshair = -1;
    void UpdateWeaponState(const hv_Gun&) override {}
    void ChangeCrosshair(int style) override { crosshair = style; }
    void BlockCrosshair(bool) override {}
    void CrosshairOnAim(bool) override {}
    void SetFireTypeText(const std::string& text) override { fireType = text; }
    void AddLeftNotifier(const std::string& text) override { notices.push_back(text); }
};

// The weapon animation's round-by-round reload: one round per `time / 4` seconds, stopping after the round
// being inserted once cancelled.
class FakeAnimation : public engine::Behaviour, public GunAnimation {
public:
    // Has to be set before SplitReload runs, because Insert dereferences it; GunRig does this
    // while the scene is still being built.
    hv_Gun* gun = nullptr;
    bool cancel = false;
    // Counts calls to the whole-magazine path, so a test can prove that the round-by-round path
    // was taken instead.
    int wholeReloads = 0;
    // The draw time in seconds. GunRig waits 0.6 s after building a gun with this animation, just
    // long enough to pass it.
    float DrawWeapon() override { return 0.5f; }
    void HideWeapon() override {}
    void Reload(float) override { ++wholeReloads; }
    void SplitReload(float time, int rounds) override { StartCoroutine(Insert(time / 4.0f, rounds)); }
    void CancelReload() override { cancel = true; }

private:
    // Waits first and looks at the cancel flag only after adding the round, so a cancel that
    // arrives during a wait still delivers that round. Both a full run and a cancelled one reach
    // FinishReload, which ends the reload on the gun. The flag is cleared there, otherwise the
    // next reload would stop after a single round.
    engine::Routine Insert(float step, int rounds) {
        for (int i = 0; i < rounds; ++i) {
            co_await engine::WaitForSeconds(step);
            gun->AddBullet(1);
            if (cancel) break;
        }
        cancel = false;
        gun->FinishReload();
    }
};

// Filled by position, so the field order is part of its use. Trailing fields that are left out
// keep their defaults: a setup of only a mode and a gun ID still gets 30 rounds per clip, 4 clips
// and no animation.
struct GunSetup {
    AmmunitionType mode = AmmunitionType::Bullets;
    int gunID = RifleID;
    int perClip = 30;
    int clips = 4;
    bool withAnimation = false;
};

// A player root with a camera and one drawn weapon under it, in a scene with the update manager and a HUD.
class GunRig {
public:
    explicit GunRig(const GunSetup& setup = {}) {
        // Must come before the gun is created, because the gun takes its mode from here and counts
        // its reserve accordingly: 4 clips of 30 become 120 in Bullets mode but stay 4 in Clips
        // mode.
        GetGameData()->AmmoType = setup.mode;
        tw->BeginConstruction();
        GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
        hud = &GameObject::Create("HUD").AddComponent<GunStateHud>();
        auto parts = hvtest::CreatePlayerWithGun<FakeHolder>(setup.gunID, setup.perClip, setup.clips);
        holder = parts.holder;
        gun = parts.gun;
        GameObject& weapon = *parts.weapon;
        if (setup.withAnimation) {
            GameObject& model = GameObject::Create("Model");
            model.transform().SetParent(&weapon.transform());
            animation = &model.AddComponent<FakeAnimation>();
            // The animation calls back into the gun to add rounds, so the link is made before
            // construction ends and any frame runs.
            animation->gun = gun;
        }
        tw->EndConstruction();
        tw.Step(1);
        if (setup.withAnimation) tw.StepSeconds(0.6);  // the draw
    }
    // The game data outlives the rig, so a mode left at Clips would leak into whichever test runs
    // next.
    ~GunRig() { GetGameData()->AmmoType = AmmunitionType::Bullets; }

    float ReloadTime() const { return gun->Info().ReloadTime; }

    // Declared first so that the world exists before anything is created in it. The pointers below
    // refer to objects in that scene and the rig never deletes them.
    hvtest::TestWorld tw;
    GunStateHud* hud = nullptr;
    FakeHolder* holder = nullptr;
    hv_Gun* gun = nullptr;
    // Stays null unless the setup asks for an animation.
    FakeAnimation* animation = nullptr;
};

}  // namespace

TEST(Gun, InitialisesFromTheSharedRecordAndTurnsTheReserveIntoRounds) {
    struct Case {
        AmmunitionType mode;
        int gunID;
        int expectedRecord;
        int expectedReserve;
    };
    // The IDs 999 and -1 have no record of their own and fall back to record 0.
    for (const Case& c :
         {Case{AmmunitionType::Bullets, SniperID, SniperID, 120}, Case{AmmunitionType::Clips, ShotgunID, ShotgunID, 4},
          Case{AmmunitionType::Bullets, 999, 0, 120}, Case{AmmunitionType::Clips, -1, 0, 4}}) {
        SCOPED_TRACE(c.gunID);
        GunRig rig({c.mode, c.gunID, 30, 4});
        const hv_GunInfo& record = GetGameData()->GetWeapon(c.expectedRecord);
        // Compares addresses, not contents: the gun must refer to the shared record rather than
        // hold a copy.
        EXPECT_EQ(&rig.gun->Info(), &record);
        EXPECT_EQ(rig.gun->fireMode, record.Type);
        EXPECT_TRUE(rig.gun->isInitialized);
        EXPECT_EQ(rig.gun->AmmoType, c.mode);
        EXPECT_EQ(rig.gun->bulletsLeft, 30);
        EXPECT_EQ(rig.gun->numberOfClips, c.expectedReserve);
        EXPECT_EQ(rig.gun->DefaultSpreat, 1.0f);
        EXPECT_EQ(rig.gun->DefaultMaxSpread, 4.0f);
        EXPECT_TRUE(rig.gun->CanFire);
        EXPECT_TRUE(rig.gun->FireSource);
        // A second initialisation and a pick-up's set-up leave the reserve's unit alone.
        rig.gun->Initialized();
        // Lowered so that the refill to 30 by Setup can be seen.
        rig.gun->bulletsLeft = 3;
        rig.gun->Setup(true);
        // Converting the reserve a second time in Bullets mode would turn 120 into 120 * 30 =
        // 3600.
        EXPECT_EQ(rig.gun->numberOfClips, c.expectedReserve);
        EXPECT_EQ(rig.gun->bulletsLeft, 30);
    }
}

TEST(Gun, SpendingRoundsEmptiesTheMagazineAndNeverGoesBelowZero) {
    for (AmmunitionType mode : {AmmunitionType::Bullets, AmmunitionType::Clips}) {
        SCOPED_TRACE(ToString(mode));
        GunRig rig({mode, RifleID, 30, 4});
        const int reserve = rig.gun->numberOfClips;
        int shots = 0;
        while (rig.gun->SpendRound() && shots < 100) ++shots;
        // The loop counts successful calls only, so the failing 31st call is not included. Its
        // limit of 100 keeps the test from hanging if the magazine never ran out.
        EXPECT_EQ(shots, 30);
        EXPECT_EQ(rig.gun->bulletsLeft, 0);
        EXPECT_FALSE(rig.gun->SpendRound());
        EXPECT_EQ(rig.gun->bulletsLeft, 0);
        // Firing draws on the magazine alone; the reserve changes only through a reload.
        EXPECT_EQ(rig.gun->numberOfClips, reserve);
        EXPECT_FALSE(rig.gun->m_CanFire());
        // A knife never spends.
        rig.gun->fireMode = GunType::Knife;
        EXPECT_TRUE(rig.gun->SpendRound());
        EXPECT_EQ(rig.gun->bulletsLeft, 0);
    }
}

TEST(Gun, WholeMagazineReloadTakesItsTimeAndFillsFromTheReserve) {
    struct Case {
        AmmunitionType mode;
        int left;
        int reserve;
        int expectedLeft;
        int expectedReserve;
    };
    // In Bullets mode only the missing rounds move over: 20/120 needs 10 and ends at 30/110, while
    // 0/5 takes the 5 there are. In Clips mode one clip always buys a full magazine, so 10/3 ends
    // at 30/2 and the 10 old rounds are lost. An empty reserve changes nothing in either mode.
    for (const Case& c : {Case{AmmunitionType::Bullets, 20, 120, 30, 110}, Case{AmmunitionType::Bullets, 0, 5, 5, 0},
                          Case{AmmunitionType::Bullets, 28, 1, 29, 0}, Case{AmmunitionType::Bullets, 10, 0, 10, 0},
                          Case{AmmunitionType::Clips, 10, 3, 30, 2}, Case{AmmunitionType::Clips, 0, 1, 30, 0},
                          Case{AmmunitionType::Clips, 5, 0, 5, 0}}) {
        SCOPED_TRACE(std::string(ToString(c.mode)) + " " + std::to_string(c.left) + "/" + std::to_string(c.reserve));
        GunRig rig({c.mode, RifleID, 30, 4});
        hv_Gun& gun = *rig.gun;
        gun.bulletsLeft = c.left;
        gun.numberOfClips = c.reserve;
        gun.Reload(0.2f);
        // Firing is blocked from the request itself, before the 0.2 s start delay has passed and
        // even when the reserve is empty.
        EXPECT_FALSE(gun.CanFire);
        if (c.reserve > 0) {
            // Stops 0.1 s before the end of the reload, where the magazine must still hold its old
            // count: the rounds arrive at the end, not gradually.
            rig.tw.StepSeconds(0.2 + rig.ReloadTime() - 0.1);
            EXPECT_TRUE(gun.isReloading);
            EXPECT_FALSE(gun.CanFire);
            EXPECT_EQ(gun.bulletsLeft, c.left);
        }
        // Goes 0.2 s past the end of a real reload. With an empty reserve it is the only wait, and
        // it outlasts the 0.2 s start delay, after which the gun is usable again.
        rig.tw.StepSeconds(0.3);
        EXPECT_FALSE(gun.ReloadInProgress());
        EXPECT_TRUE(gun.CanFire);
        EXPECT_TRUE(gun.CanAim);
        EXPECT_EQ(gun.bulletsLeft, c.expectedLeft);
        EXPECT_EQ(gun.numberOfClips, c.expectedReserve);
    }
}

TEST(Gun, RepeatedReloadRequestsRunOneReload) {
    GunRig rig({AmmunitionType::Clips, RifleID, 30, 4});
    hv_Gun& gun = *rig.gun;
    gun.bulletsLeft = 10;
    gun.Reload(0.2f);
    rig.tw.Step(2);  // still inside the start delay
    EXPECT_FALSE(gun.m_CanReload());
    // Two more requests by different routes, both made while the first is still waiting to start.
    gun.Reload(0.2f);
    gun.OnReload();
    rig.tw.StepSeconds(0.2 + rig.ReloadTime() + 0.2);
    EXPECT_EQ(gun.bulletsLeft, 30);
    // One clip paid out of 4. A second reload would have left 2.
    EXPECT_EQ(gun.numberOfClips, 3);
}

TEST(Gun, RoundByRoundReloadAddsOneRoundAtATimeAndStopsWhenCancelled) {
    // 3 clips of 8 give a reserve of 24 rounds, and the animation makes the shotgun reload round
    // by round.
    GunRig rig({AmmunitionType::Bullets, ShotgunID, 8, 3, true});
    hv_Gun& gun = *rig.gun;
    const float step = rig.ReloadTime() / 4.0f;
    gun.bulletsLeft = 2;
    gun.Reload(0.2f);
    // The extra 0.05 s puts each later sample just after an insertion, so every further step
    // crosses exactly one.
    rig.tw.StepSeconds(0.2 + 0.05);
    EXPECT_TRUE(gun.isReloading);
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        rig.tw.StepSeconds(step);
        seen.push_back(gun.bulletsLeft);
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 4, 5}));
    // The reserve pays round by round as they go in, not all at once at the start.
    EXPECT_EQ(gun.numberOfClips, 24 - 3);
    EXPECT_FALSE(gun.m_CanFire());
    // Falls while the fourth round is being inserted. That round still counts, which takes the
    // magazine from 5 to 6 and the reserve from 21 to 20.
    gun.CancelReloading();
    rig.tw.StepSeconds(step);
    EXPECT_EQ(gun.bulletsLeft, 6);
    EXPECT_FALSE(gun.ReloadInProgress());
    EXPECT_TRUE(gun.CanFire);
    // Long enough for three more rounds, to show that the insertion really ended.
    rig.tw.StepSeconds(3 * step);
    EXPECT_EQ(gun.bulletsLeft, 6);
    EXPECT_EQ(gun.numberOfClips, 24 - 4);
    EXPECT_EQ(rig.animation->wholeReloads, 0);
}

TEST(Gun, PutAwayDuringAReloadCancelsItAndTheNextDrawResumesWithoutPayingAgain) {
    GunRig rig({AmmunitionType::Clips, RifleID, 30, 3});
    hv_Gun& gun = *rig.gun;
    gun.bulletsLeft = 10;
    gun.Reload(0.2f);
    rig.tw.StepSeconds(0.2 + 1.0);
    ASSERT_TRUE(gun.isReloading);
    // The clip is paid when the reload begins, although the magazine still holds 10.
    EXPECT_EQ(gun.numberOfClips, 2);
    gun.DisableWeapon(false);
    gun.gameObject().SetActive(false);
    EXPECT_FALSE(gun.isReloading);
    // Stays set after the cancel to remember that a paid reload is unfinished; the next draw
    // relies on it.
    EXPECT_TRUE(gun.inReloadMode);
    EXPECT_FALSE(gun.CanFire);
    // A full reload time passes while the gun is inactive and must not complete anything.
    rig.tw.StepSeconds(rig.ReloadTime() + 1.0);
    EXPECT_EQ(gun.bulletsLeft, 10);
    EXPECT_EQ(gun.numberOfClips, 2);

    // No new request is made: activating the gun is enough to resume the reload.
    gun.gameObject().SetActive(true);
    rig.tw.StepSeconds(0.2 + rig.ReloadTime() + 0.2);
    EXPECT_EQ(gun.bulletsLeft, 30);
    EXPECT_EQ(gun.numberOfClips, 2);
    EXPECT_FALSE(gun.inReloadMode);
    EXPECT_TRUE(gun.CanFire);
}

TEST(Gun, PutAwayDuringTheStartDelayOrARoundByRoundReloadKeepsTheAmmunitionConsistent) {
    {
        GunRig rig({AmmunitionType::Bullets, RifleID, 30, 4});
        hv_Gun& gun = *rig.gun;
        gun.bulletsLeft = 10;
        gun.Reload(0.2f);
        // No time has passed since the request, so the reload is still in its start delay and
        // nothing has been paid.
        gun.DisableWeapon(false);
        gun.gameObject().SetActive(false);
        gun.gameObject().SetActive(true);
        EXPECT_FALSE(gun.inReloadMode);
        EXPECT_TRUE(gun.m_CanReload());  // the dropped request no longer blocks a new one
        gun.OnReload();
        rig.tw.StepSeconds(0.2 + rig.ReloadTime() + 0.2);
        EXPECT_EQ(gun.bulletsLeft, 30);
        // 120 less the 20 rounds that were missing, so the dropped request cost nothing.
        EXPECT_EQ(gun.numberOfClips, 100);
    }
    {
        GunRig rig({AmmunitionType::Bullets, ShotgunID, 8, 3, true});
        hv_Gun& gun = *rig.gun;
        gun.bulletsLeft = 0;
        gun.Reload(0.2f);
        // One insertion step plus a small margin, so exactly one round is in when the gun is put
        // away.
        rig.tw.StepSeconds(0.2 + rig.ReloadTime() / 4.0f + 0.05);
        gun.DisableWeapon(false);
        gun.gameObject().SetActive(false);
        rig.tw.StepSeconds(rig.ReloadTime());
        EXPECT_EQ(gun.bulletsLeft, 1);
        // 1 in the magazine and 23 in reserve: no round may be lost or gained by the interruption.
        EXPECT_EQ(gun.bulletsLeft + gun.numberOfClips, 24);
        EXPECT_TRUE(gun.inReloadMode);
        gun.gameObject().SetActive(true);
        // The draw, the start delay, then the 7 missing rounds at a quarter of the reload time
        // each. Those need 1.75 reload times, so 2.5 leaves room.
        rig.tw.StepSeconds(0.6 + 0.2 + rig.ReloadTime() * 2.5);
        EXPECT_EQ(gun.bulletsLeft, 8);
        EXPECT_EQ(gun.numberOfClips, 16);
        EXPECT_FALSE(gun.ReloadInProgress());
    }
}

TEST(Gun, FireModeSwitchCyclesOnlyThroughTheModesTheWeaponHas) {
    struct Case {
        bool autoMode, semi, single;
        std::vector<GunType> sequence;
        std::vector<std::string> labels;
    };
    using G = GunType;
    // The rifle starts as Machinegun and the full cycle is Burst, Pistol, Machinegun, with modes
    // whose flag is off skipped. With only the automatic mode left, a switch lands on the same
    // mode but still plays its sound and writes its label.
    for (const Case& c : {Case{true, true, true, {G::Burst, G::Pistol, G::Machinegun}, {"SEMI", "SINGLE", "AUTO"}},
                          Case{true, false, true, {G::Pistol, G::Machinegun, G::Pistol}, {"SINGLE", "AUTO", "SINGLE"}},
                          Case{true, true, false, {G::Burst, G::Machinegun, G::Burst}, {"SEMI", "AUTO", "SEMI"}},
                          Case{true, false, false, {G::Machinegun, G::Machinegun}, {"AUTO", "AUTO"}}}) {
        GunRig rig;
        hv_Gun& gun = *rig.gun;
        gun.CanAuto = c.autoMode;
        gun.CanSemi = c.semi;
        gun.CanSingle = c.single;
        for (size_t i = 0; i < c.sequence.size(); ++i) {
            SCOPED_TRACE(i);
            gun.ChangeTypeFire();
            EXPECT_EQ(gun.fireMode, c.sequence[i]);
            EXPECT_EQ(rig.hud->fireType, c.labels[i]);
            EXPECT_EQ(rig.holder->switchSounds, static_cast<int>(i + 1));
        }
        // The shared record keeps its type for every other reader.
        EXPECT_EQ(gun.Info().Type, GunType::Machinegun);
    }
    // A shotgun is outside the cycle: its mode stays and no sound plays, yet its label and
    // crosshair are still shown.
    GunRig shotgun({AmmunitionType::Bullets, ShotgunID});
    shotgun.gun->ChangeTypeFire();
    EXPECT_EQ(shotgun.gun->fireMode, GunType::Shotgun);
    EXPECT_EQ(shotgun.holder->switchSounds, 0);
    EXPECT_EQ(shotgun.hud->fireType, "SINGLE");
    EXPECT_EQ(shotgun.hud->crosshair, 2);
}

TEST(Gun, KitAmmunitionFollowsTheAmmunitionMode) {
    struct Case {
        AmmunitionType mode;
        int reserve;
        int expected;
        const char* notice;
    };
    // Clips mode adds the 3 clips, ignores the loose rounds and stops at 10, so 9 becomes 10 and
    // not 12. Bullets mode adds the 5 rounds plus 3 * 30, so 100 becomes 195 and the notice names
    // the 95 gained.
    for (const Case& c : {Case{AmmunitionType::Clips, 10, 10, ""}, Case{AmmunitionType::Clips, 9, 10, ""},
                          Case{AmmunitionType::Clips, 2, 5, ""},
                          Case{AmmunitionType::Bullets, 100, 100 + 5 + 3 * 30, "+95 Assault Rifle Bullets"}}) {
        SCOPED_TRACE(c.reserve);
        GunRig rig({c.mode, RifleID, 30, 4});
        rig.gun->numberOfClips = c.reserve;
        hv_EventHandler::OnAmmo(5, 3, 1);
        EXPECT_EQ(rig.gun->numberOfClips, c.expected);
        // An empty expected text means that no notice at all was sent, not that a blank one was.
        EXPECT_EQ(rig.hud->notices,
                  std::string(c.notice).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice});
    }
}

TEST(Gun, RoundEndStopsTheDrawnWeaponForGood) {
    GunRig rig;
    hv_Gun& gun = *rig.gun;
    gun.isAiming = true;
    rig.tw.Step(1);
    EXPECT_EQ(rig.holder->reports.back(), PlayerFPState::Aiming);
    hv_EventHandler::OnRoundEndEvent();
    EXPECT_FALSE(gun.m_enable);
    // Counted after the round end; a gun that still updated would add to it during the steps
    // below.
    const size_t reports = rig.holder->reports.size();
    // Putting the weapon away and drawing it again must not bring it back to life.
    gun.gameObject().SetActive(false);
    gun.gameObject().SetActive(true);
    rig.tw.Step(5);
    EXPECT_FALSE(gun.m_enable);
    EXPECT_EQ(rig.holder->reports.size(), reports);
}

TEST(Gun, StateReportFollowsItsPrecedence) {
    struct Case {
        bool firing, aiming, reloading;
        PlayerState body;
        PlayerFPState expected;
    };
    using S = PlayerFPState;
    // Reloading wins over everything, then firing, which becomes FireAiming when aiming too, then
    // aiming, then running. Walking has no state of its own and reports Idle.
    for (const Case& c : {Case{true, true, false, PlayerState::Idle, S::FireAiming},
                          Case{true, false, false, PlayerState::Running, S::Firing},
                          Case{false, true, false, PlayerState::Idle, S::Aiming},
                          Case{true, true, true, PlayerState::Running, S::Reloading},
                          Case{false, false, false, PlayerState::Running, S::Running},
                          Case{false, false, false, PlayerState::Walking, S::Idle}}) {
        GunRig rig;
        rig.gun->isFiring = c.firing;
        rig.gun->isAiming = c.aiming;
        rig.gun->isReloading = c.reloading;
        rig.holder->state = c.body;
        EXPECT_EQ(rig.gun->ComputeFPState(), c.expected);
    }
}

TEST(Gun, PutAwayClearsHalfDoneActionsAndADrawThatHasNotCompleted) {
    // Needs the animation, since without it there is no 0.5 s draw to interrupt.
    GunRig rig({AmmunitionType::Bullets, RifleID, 30, 4, true});
    hv_Gun& gun = *rig.gun;
    gun.isBursting = true;
    gun.grenadeFired = true;
    gun.isFiring = true;
    gun.DisableWeapon(false);
    gun.gameObject().SetActive(false);
    EXPECT_FALSE(gun.isBursting);
    EXPECT_FALSE(gun.grenadeFired);
    EXPECT_FALSE(gun.isFiring);

    // Drawn and put away again before the 0.5 s draw ends: the draw's completion must not arm the weapon.
    gun.gameObject().SetActive(true);
    rig.tw.Step(2);
    gun.gameObject().SetActive(false);
    // Well past the moment when the interrupted draw would have finished.
    rig.tw.StepSeconds(1.0);
    EXPECT_FALSE(gun.CanFire);
    EXPECT_FALSE(gun.CanAim);
}

TEST(Gun, RestFieldOfViewIsNotTakenFromARunningCamera) {
    GunRig rig;
    EXPECT_EQ(rig.gun->DefaultFog, 60.0f);
    rig.holder->camera->setFieldOfView(68.0f);  // running widens the live view
    // Setup runs while the live view is at 68, so reading the camera here would make 68 the rest
    // value and aiming would later return to the wrong view.
    rig.gun->Setup(true);
    EXPECT_EQ(rig.gun->DefaultFog, 60.0f);
}

TEST(Gun, AimingSetsTheTargetPoseViewAndSpreadBounds) {
    struct Case {
        int gunID;
        bool held;
        bool reloading;
        PlayerState body;
        bool aimed;
        float base, max;
    };
    // Aiming halves the rifle's spread bounds from 1 and 4 to 0.5 and 2, and pins both of the
    // sniper's at 0.01. Running, or a weapon that cannot aim, refuses the input. In the last case
    // the gun counts as aiming, but the reload keeps pose, view and spread at rest.
    for (const Case& c : {Case{RifleID, true, false, PlayerState::Idle, true, 0.5f, 2.0f},
                          Case{SniperID, true, false, PlayerState::Walking, true, 0.01f, 0.01f},
                          Case{RifleID, true, false, PlayerState::Running, false, 1.0f, 4.0f},
                          Case{RifleID, false, false, PlayerState::Idle, false, 1.0f, 4.0f},
                          Case{6, true, false, PlayerState::Idle, false, 1.0f, 4.0f},  // knife
                          Case{RifleID, true, true, PlayerState::Idle, true, 1.0f, 4.0f}}) {
        SCOPED_TRACE(c.gunID);
        GunRig rig({AmmunitionType::Bullets, c.gunID});
        hv_Gun& gun = *rig.gun;
        gun.AimPosition = engine::Vector3(0, -0.1f, 0.2f);
        rig.holder->state = c.body;
        gun.ApplyAimInput(c.held);
        // Set after the input so that the aim is already accepted when the reload begins; Aim()
        // then has to hold back the pose by itself.
        gun.isReloading = c.reloading;
        gun.Aim();
        EXPECT_EQ(gun.isAiming, c.aimed);
        const bool posed = c.aimed && !c.reloading;
        EXPECT_EQ(gun.CurrentPos, posed ? gun.AimPosition : gun.DefaultPos);
        EXPECT_EQ(gun.CurrentFog, posed ? 50.0f : 60.0f);
        EXPECT_FLOAT_EQ(gun.baseSpread, c.base);
        EXPECT_FLOAT_EQ(gun.maxSpread, c.max);
    }
}

TEST(Gun, ReloadIsOfferedOnlyWithRoomInTheMagazineAndRoundsInReserveWhileNotRunning) {
    struct Case {
        int left;
        int reserve;
        PlayerState body;
        bool expected;
    };
    for (const Case& c : {Case{10, 30, PlayerState::Walking, true}, Case{30, 30, PlayerState::Idle, false},
                          Case{10, 0, PlayerState::Idle, false}, Case{10, 30, PlayerState::Running, false}}) {
        GunRig rig;
        rig.gun->bulletsLeft = c.left;
        rig.gun->numberOfClips = c.reserve;
        rig.holder->state = c.body;
        EXPECT_EQ(rig.gun->m_CanReload(), c.expected);
    }
    GunRig rig;
    // A clip size of zero must give 0 instead of dividing by it.
    rig.gun->bulletsPerClip = 0;
    EXPECT_EQ(rig.gun->GetCompactClips(), 0);
    rig.gun->bulletsPerClip = 30;
    rig.gun->numberOfClips = 110;
    // Only whole clips count: 110 rounds make 3 clips of 30, and the other 20 are not shown.
    EXPECT_EQ(rig.gun->GetCompactClips(), 3);
}

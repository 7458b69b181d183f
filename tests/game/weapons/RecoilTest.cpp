#include <gtest/gtest.h>

#include <cmath>

#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "game/core/UpdateManager.h"
#include "game/weapons/Gun.h"
#include "game/weapons/Recoil.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;

namespace {

// The first-person view rig: the pitching head with the recoil, the camera the shots are aimed along.
struct RecoilRig {
    hvtest::TestWorld tw;
    GameObject* heatRoot = nullptr;
    hv_Recoil* recoil = nullptr;
    engine::Camera* camera = nullptr;

    RecoilRig() {
        tw->BeginConstruction();
        GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
        GameObject& root = GameObject::Create("Player");
        heatRoot = &GameObject::Create("HeatRoot");
        heatRoot->transform().SetParent(&root.transform(), false);
        GameObject& head = GameObject::Create("Head");
        head.transform().SetParent(&heatRoot->transform(), false);
        head.transform().setLocalPosition(engine::Vector3(0.0f, 0.1f, 0.0f));
        recoil = &head.AddComponent<hv_Recoil>();
        GameObject& eye = GameObject::Create("PlayerCamera");
        eye.transform().SetParent(&head.transform(), false);
        camera = &eye.AddComponent<engine::Camera>();
        tw->EndConstruction();
        tw.Step(1);
    }
    /// Degrees the aim (the camera's forward) points above the horizon.
    float AimPitch() const {
        return std::asin(engine::Mathf::Clamp(camera->transform().forward().y, -1.0f, 1.0f)) * engine::Mathf::Rad2Deg;
    }
    /// A gun firing every `interval` s for `seconds`, each shot kicking `amount` degrees.
    void Fire(double seconds, double interval, float amount) {
        for (double t = 0.0; t < seconds; t += interval) {
            recoil->SetRecoil(amount, 2.0f);
            tw.StepSeconds(interval);
        }
    }
};

}  // namespace

TEST(Recoil, ShotsRaiseTheAimWhichThenRecovers) {
    RecoilRig rig;
    ASSERT_EQ(rig.recoil->transform().parent()->gameObject().name(), "Recoil");
    EXPECT_EQ(rig.recoil->transform().parent()->parent(), &rig.heatRoot->transform());
    EXPECT_NEAR(rig.camera->transform().position().y, 0.1f, 1e-5f);
    ASSERT_NEAR(rig.AimPitch(), 0.0f, 1e-3f);
    // The gun aims along the player camera: its aim point rises with the kick.
    GameObject& weapon = GameObject::Create("Weapon");
    weapon.SetActive(false);
    hv_Gun& gun = weapon.AddComponent<hv_Gun>();
    gun.PlayerCamera = *rig.camera;
    auto aimHeight = [&gun] {
        engine::Vector3 position;
        engine::Quaternion rotation;
        return gun.GetBulletPosition(position, rotation).y;
    };
    const float level = aimHeight();

    rig.Fire(1.0, 0.1, 1.0f);
    const float raised = rig.AimPitch();
    EXPECT_GT(aimHeight(), level + 1.0f);
    EXPECT_GT(raised, 0.5f);
    EXPECT_LE(raised, rig.recoil->MaxRecoil);
    EXPECT_NEAR(rig.recoil->KickAngle(), raised, 0.01f);

    rig.tw.StepSeconds(0.5);
    EXPECT_LT(rig.AimPitch(), raised);
    rig.tw.StepSeconds(4.0);
    EXPECT_NEAR(rig.AimPitch(), 0.0f, 0.05f);
    EXPECT_NEAR(rig.recoil->Recoil, 0.0f, 0.05f);
}

// What is left of a kick is read as a small signed angle: a pivot just above rest does not count as a full
// kick, so a shot after a short pause kicks by its own amount, not by the maximum.
TEST(Recoil, KickAfterAPauseAddsOnlyTheShotsAmount) {
    RecoilRig rig;
    rig.Fire(0.3, 0.1, 1.0f);
    rig.tw.StepSeconds(0.3);
    const float left = rig.recoil->Recoil;
    EXPECT_GT(left, 0.0f);
    EXPECT_LT(left, 1.0f);
    rig.recoil->SetRecoil(1.0f, 2.0f);
    EXPECT_NEAR(rig.recoil->Recoil, left + 1.0f, 1e-4f);
    EXPECT_LT(rig.recoil->Recoil, rig.recoil->MaxRecoil);
}

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "game/cameras/CameraShaker.h"
#include "game/cameras/ShakerPresent.h"
#include "game/core/EventHandler.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;
using engine::Vector3;

namespace {

const Vector3 Rest{0.0f, 1.6f, 0.0f};

// The local player's camera pivot with its shaker.
struct ShakeRig {
    hvtest::TestWorld tw;
    GameObject* pivot = nullptr;
    hv_CameraShaker* shaker = nullptr;

    ShakeRig() {
        pivot = &GameObject::Create("CameraPivot");
        pivot->transform().setLocalPosition(Rest);
        shaker = &pivot->AddComponent<hv_CameraShaker>();
    }
    float Offset() const { return Vector3::Distance(pivot->transform().localPosition(), Rest); }
};

std::shared_ptr<ShakerPresent> Preset(float amplitude = 1.0f) {
    auto preset = std::make_shared<ShakerPresent>();
    preset->amplitude = amplitude;
    return preset;
}

}  // namespace

// The three producers' requests (the gun's shot, an explosion near the player, a hit) each shake the pivot
// within the preset's amplitude and influence, decay to nothing in Duration x (1 - fadeInTime) and leave the
// pivot at its rest position.
TEST(CameraShaker, ShotExplosionAndHitShakeAndDecayBackToRest) {
    struct Case {
        const char* key;
        float influence;
    };
    for (const Case& c :
         {Case{"fpweapon", 1.0f}, Case{"fpweapon", 0.5f}, Case{"shakerKey", 1.0f}, Case{"damage", 1.0f}}) {
        SCOPED_TRACE(c.key);
        ShakeRig rig;
        rig.tw.Step(1);
        const auto preset = Preset(0.5f);
        hv_EventHandler::DoPlayerCameraShake(preset, c.key, c.influence);
        ASSERT_TRUE(rig.shaker->isShaking());
        float largest = 0.0f, early = 0.0f, late = 0.0f;
        for (int frame = 0; frame < 15; ++frame) {  // 0.30 s of the 0.32 s decay
            rig.tw.Step(1);
            const float offset = rig.Offset();
            largest = std::max(largest, offset);
            if (frame < 5) early = std::max(early, offset);
            if (frame >= 12) late = std::max(late, offset);
            // Never beyond amplitude x influence x strength on either axis.
            EXPECT_LE(offset, std::sqrt(2.0f) * 0.5f * c.influence * (preset->currentTime + 0.07f));
        }
        EXPECT_GT(largest, 0.0f);
        EXPECT_LT(late, early);
        rig.tw.Step(3);
        EXPECT_FALSE(rig.shaker->isShaking());
        EXPECT_TRUE(rig.shaker->shakersRunning.empty());
        EXPECT_EQ(rig.pivot->transform().localPosition(), Rest);
    }
}

TEST(CameraShaker, SameKeyRestartsOneShakeAtFullStrengthAndOtherKeysAdd) {
    ShakeRig rig;
    rig.tw.Step(1);
    const auto shot = Preset();
    rig.shaker->AddShake(shot, "fpweapon", 1.0f);
    rig.tw.Step(4);
    EXPECT_LT(shot->currentTime, 1.0f);
    rig.shaker->AddShake(shot, "fpweapon", 0.5f);
    ASSERT_EQ(rig.shaker->shakersRunning.size(), 1u);
    EXPECT_FLOAT_EQ(shot->currentTime, 1.0f);
    EXPECT_FLOAT_EQ(shot->influence, 0.5f);

    rig.shaker->AddShake(Preset(), "shakerKey", 1.0f);
    EXPECT_EQ(rig.shaker->shakersRunning.size(), 2u);
    EXPECT_EQ(rig.shaker->shakersRunning.back().first, "shakerKey");

    rig.shaker->AddShake(nullptr, "damage", 1.0f);
    EXPECT_EQ(rig.shaker->shakersRunning.size(), 2u);
}

// A shake cut off by its object going inactive must not keep later requests from shaking the camera.
TEST(CameraShaker, ShakesAgainAfterItsRoutineWasStopped) {
    ShakeRig rig;
    rig.tw.Step(1);
    rig.shaker->AddShake(Preset(), "fpweapon", 1.0f);
    rig.tw.Step(2);
    rig.pivot->SetActive(false);
    rig.tw.Step(1);
    rig.pivot->SetActive(true);
    ASSERT_FALSE(rig.shaker->isShaking());
    hv_EventHandler::DoPlayerCameraShake(Preset(), "shakerKey", 1.0f);
    EXPECT_TRUE(rig.shaker->isShaking());
    float largest = 0.0f;
    for (int i = 0; i < 10; ++i) {
        rig.tw.Step(1);
        largest = std::max(largest, rig.Offset());
    }
    EXPECT_GT(largest, 0.0f);
}

// A decay that does not end exactly on a frame would leave the last, non-zero offset on the pivot.
TEST(CameraShaker, PivotReturnsToRestWhenTheLastShakeEnds) {
    for (float duration : {0.37f, 0.45f, 0.1f}) {
        SCOPED_TRACE(duration);
        ShakeRig rig;
        rig.tw.Step(1);
        const auto preset = Preset(2.0f);
        preset->Duration = duration;
        rig.shaker->AddShake(preset, "damage", 1.0f);
        ASSERT_TRUE(rig.tw.StepUntil([&] { return !rig.shaker->isShaking(); }, 1.0));
        EXPECT_EQ(rig.pivot->transform().localPosition(), Rest);
    }
}

TEST(CameraShaker, DisabledShakerIgnoresTheHub) {
    ShakeRig rig;
    rig.tw.Step(1);
    rig.shaker->setEnabled(false);
    hv_EventHandler::DoPlayerCameraShake(Preset(), "fpweapon", 1.0f);
    EXPECT_TRUE(rig.shaker->shakersRunning.empty());
}

TEST(CameraShaker, NoiseStaysBoundedAndSmoothAfterHoursOfPlay) {
    struct Case {
        int octaves;
        float bound;
    };
    for (const Case& c : {Case{1, 1.0f}, Case{2, 1.0f}, Case{0, 0.0f}}) {
        SCOPED_TRACE(c.octaves);
        for (double t : {0.5, 3600.25, 86400.75}) {
            const engine::Vector2 a = hv_CameraShaker::ShakeAt(t, 1.0f, 0.98f, c.octaves, 0.2f, 20.0f, 0.5f, 2, 1.0f);
            const engine::Vector2 b =
                    hv_CameraShaker::ShakeAt(t + 0.001, 1.0f, 0.98f, c.octaves, 0.2f, 20.0f, 0.5f, 2, 1.0f);
            EXPECT_LE(std::abs(a.x), c.bound + 0.1f);
            EXPECT_LE(std::abs(a.y), c.bound + 0.1f);
            EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y));
            EXPECT_LT(std::abs(a.x - b.x) + std::abs(a.y - b.y), 0.2f);
        }
    }
    // A first octave parameter of exactly 1 gives a finite value, not a division by zero.
    const engine::Vector2 v = hv_CameraShaker::ShakeAt(2.0, 1.0f, 1.0f, 1, 0.2f, 20.0f, 1.0f, 2, 1.0f);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
}

/*
 * Checks a component that, whenever it is enabled, waits for its delay, starts its source and
 * raises the volume to a target. FaderRig builds the source and fader and sets their fields before
 * any time passes. The tests then only step the world, switch the fader off and on, and read the
 * source.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Engine.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "game/audio/AudioFader.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;

namespace {

struct FaderRig {
    hvtest::TestWorld tw;
    engine::AudioSource* source = nullptr;
    hv_AudioFader* fader = nullptr;

    FaderRig(float delay, float duration, float target) {
        tw->BeginConstruction();
        GameObject& object = GameObject::Create("Ambience");
        source = &object.AddComponent<engine::AudioSource>();
        source->setClip(engine::AudioClip::Tone("Wind", 100.0f, 10.0f));
        source->setLoop(true);
        // With this off, a source that is playing was started by the fader.
        source->setPlayOnAwake(false);
        fader = &object.AddComponent<hv_AudioFader>();
        // Set inside the construction block because the fade begins without a call from the tests.
        fader->Delay = delay;
        fader->FadeDutation = duration;
        fader->TargetVolume = target;
        tw->EndConstruction();
    }
};

}  // namespace

// Silent through the delay, then along the curve for the fade's length, never above the target volume.
TEST(AudioFader, FadesInAfterItsDelayAlongItsCurve) {
    struct Case {
        float delay, duration, target;
        double at;
        bool playing;
        float volume;
    };
    // The volume follows elapsed time over duration and is cut off at the target, not scaled by
    // it: 0.5 s into a 2 s fade gives 0.25 even with a target of 0.6, and 1.6 s would give 0.8 but
    // stays at 0.6. The last case has no duration and must reach its target without dividing by
    // zero.
    for (const Case& c : {Case{2.0f, 1.0f, 1.0f, 1.9, false, 0.0f}, Case{2.0f, 1.0f, 1.0f, 2.5, true, 0.5f},
                          Case{2.0f, 1.0f, 1.0f, 3.2, true, 1.0f}, Case{0.0f, 2.0f, 0.6f, 0.5, true, 0.25f},
                          Case{0.0f, 2.0f, 0.6f, 1.6, true, 0.6f}, Case{0.0f, 0.0f, 0.7f, 0.1, true, 0.7f}}) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << " duration " << c.duration << " at " << c.at);
        FaderRig rig(c.delay, c.duration, c.target);
        rig.tw.StepSeconds(c.at);
        EXPECT_EQ(rig.source->isPlaying(), c.playing);
        EXPECT_NEAR(rig.source->volume(), c.volume, 0.05f);  // within two frames
        EXPECT_TRUE(std::isfinite(rig.source->volume()));
    }
}

TEST(AudioFader, EveryEnableFadesInAgainWithOneFadeRunning) {
    FaderRig rig(0.0f, 1.0f, 1.0f);
    rig.tw.StepSeconds(1.5);
    ASSERT_FLOAT_EQ(rig.source->volume(), 1.0f);
    // No time passes between these switches, so two fades are started back to back. The volume
    // must restart from 0, not from the 1.0 reached before, and stand near 0.3 after 0.3 s.
    rig.fader->setEnabled(false);
    rig.fader->setEnabled(true);
    rig.fader->setEnabled(false);
    rig.fader->setEnabled(true);
    rig.tw.StepSeconds(0.3);
    EXPECT_NEAR(rig.source->volume(), 0.3f, 0.05f);
}

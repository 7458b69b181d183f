/*
 * Tests the music player's fades, its volume setting and its lookups in a bank of sounds, with a
 * generated tone as the music. MusicRig builds the controller in a world and steps it once; the
 * tests then call it, step time and read the volume from its source. MaxBackgroundVolume is the
 * level a fade climbs to. setBackgroundVolume changes that level and, while the music is on, the
 * current volume too.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/audio/AudioBank.h"
#include "game/audio/AudioController.h"
#include "game/network/PropertiesKeys.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;

namespace {

// The lobby's music player; the stored background volume is set first when `stored` is not negative.
struct MusicRig {
    hvtest::TestWorld tw;
    hv_AudioController* music = nullptr;

    explicit MusicRig(bool withClip = true, float stored = -1.0f) {
        // Stored before the controller exists, so the setting is there from its first moment on.
        if (stored >= 0.0f) engine::PlayerPrefs::SetFloat(PropertiesKeys::BackgroundVolume, stored);
        tw->BeginConstruction();
        music = &GameObject::Create("AudioController").AddComponent<hv_AudioController>();
        // Creation and clip share one construction block, so the first Step already sees a
        // controller with its clip.
        if (withClip) music->BackgroundClip = engine::AudioClip::Tone("Lobby", 220.0f, 4.0f);
        tw->EndConstruction();
        tw.Step(1);
    }
    engine::AudioSource* source() const { return music->backgroundSource.get(); }
    // -1 is no real volume, so a missing source cannot be mistaken for silence.
    float volume() const { return source() ? source()->volume() : -1.0f; }
};

}  // namespace

TEST(AudioController, WithoutAClipNeitherPlayNorStopNorVolumeDoAnything) {
    MusicRig rig(false);
    rig.music->setBackgroundVolume(0.2f);
    rig.music->PlayBackground();
    rig.music->StopBackground();
    rig.tw.Step(5);
    // Not even a source is made, neither in the controller's field nor on its object.
    EXPECT_EQ(rig.source(), nullptr);
    EXPECT_EQ(rig.music->GetComponent<engine::AudioSource>(), nullptr);
}

TEST(AudioController, MusicFadesUpToTheStoredVolumeAndDownWhenStopped) {
    MusicRig rig(true, 0.05f);
    EXPECT_FLOAT_EQ(rig.music->MaxBackgroundVolume, 0.05f);
    rig.music->PlayBackground();
    ASSERT_NE(rig.source(), nullptr);
    EXPECT_TRUE(rig.source()->isPlaying());
    EXPECT_TRUE(rig.source()->loop());
    rig.tw.StepSeconds(2.0);
    EXPECT_NEAR(rig.volume(), 0.02f, 0.002f);  // a hundredth per second
    // Ten seconds at 0.01 per second would give 0.1, but the fade ends at the stored 0.05, reached
    // after about five.
    rig.tw.StepSeconds(8.0);
    EXPECT_FLOAT_EQ(rig.volume(), 0.05f);

    // The way down is far quicker than the way up: still audible after 0.05 s, silent by 0.25 s.
    rig.music->StopBackground();
    rig.tw.StepSeconds(0.05);
    EXPECT_GT(rig.volume(), 0.0f);
    rig.tw.StepSeconds(0.2);
    EXPECT_FLOAT_EQ(rig.volume(), 0.0f);
    EXPECT_TRUE(rig.source()->isPlaying());  // silent, not stopped

    // Played again, it starts from silence and only the new fade runs.
    rig.music->PlayBackground();
    // One climb gives 0.01 after a second; a leftover one running beside it would bring the volume
    // near 0.02.
    rig.tw.StepSeconds(1.0);
    EXPECT_NEAR(rig.volume(), 0.01f, 0.002f);
}

// The player's setting moves the music both ways, at once, and the fade does not climb past it afterwards.
TEST(AudioController, VolumeFollowsTheSettingUpAndDown) {
    MusicRig rig(true, 0.3f);
    rig.music->PlayBackground();
    rig.tw.StepSeconds(1.0);
    struct Case {
        float setting;
    };
    // After one second the fade stands near 0.01, so 0.004 already pulls it down in mid-climb. The
    // others go up, down, up and down to silence. A climb still running would add about 0.03 in
    // the three seconds and show up.
    for (const Case& c : {Case{0.004f}, Case{0.8f}, Case{0.1f}, Case{1.0f}, Case{0.0f}}) {
        SCOPED_TRACE(c.setting);
        rig.music->setBackgroundVolume(c.setting);
        EXPECT_FLOAT_EQ(rig.volume(), c.setting);
        rig.tw.StepSeconds(3.0);
        EXPECT_FLOAT_EQ(rig.volume(), c.setting);
    }
    // While stopped, the setting waits for the next start instead of bringing the music back.
    rig.music->setBackgroundVolume(0.5f);
    rig.music->StopBackground();
    rig.tw.StepSeconds(2.0);
    rig.music->setBackgroundVolume(0.6f);
    EXPECT_FLOAT_EQ(rig.volume(), 0.0f);
    EXPECT_FLOAT_EQ(rig.music->MaxBackgroundVolume, 0.6f);
}

TEST(AudioController, BankLookUpsByNameAndIndex) {
    MusicRig rig;
    // The controller has no bank yet, and both lookups must answer null.
    EXPECT_EQ(rig.music->GetAudioInfo("Click"), nullptr);
    EXPECT_EQ(rig.music->GetAudioInfo(0), nullptr);
    rig.music->AudioBank = std::make_shared<hv_AudioBank>();
    // Click is listed twice, with 0.5 and 0.2; a lookup by name gives the first.
    rig.music->AudioBank->AudioBank = {{"Click", nullptr, 0.5f}, {"Beep", nullptr, 1.0f}, {"Click", nullptr, 0.2f}};
    ASSERT_NE(rig.music->GetAudioInfo("Click"), nullptr);
    EXPECT_FLOAT_EQ(rig.music->GetAudioInfo("Click")->Volume, 0.5f);
    EXPECT_EQ(rig.music->GetAudioInfo(1)->Name, "Beep");
    // With three entries the valid indexes are 0 to 2, so 3 and -1 both lie just outside.
    EXPECT_EQ(rig.music->GetAudioInfo(3), nullptr);
    EXPECT_EQ(rig.music->GetAudioInfo(-1), nullptr);
    EXPECT_EQ(rig.music->GetAudioInfo("None"), nullptr);
}

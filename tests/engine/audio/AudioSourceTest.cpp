/*
 * Tests audio sources by stepping a world and looking at the voices that reach a null backend, so
 * no sound device is involved. Calls such as Play change the source at once, but its voice and mix
 * show up in the backend during the next Step, which is why most checks step first. A step is 0.02
 * s, and the step that starts a voice does not advance its time. Gain, pan, pitch and loop are
 * read from the backend's voice, while time and playing state come from the source.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/audio/Audio.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

/// A world with a listener at the origin (facing +z) and the null backend in view.
struct AudioFixture {
    hvtest::TestWorld tw;
    // Borrowed: the world's audio system keeps the backend alive once the constructor's shared
    // pointer is gone.
    NullAudioBackend* backend = nullptr;
    AudioListener* listener = nullptr;

    // tw is declared first and so already exists and is current here, which GameObject::Create
    // depends on. The backend is swapped before any source exists.
    AudioFixture() {
        auto null = std::make_shared<NullAudioBackend>();
        backend = null.get();
        tw->System<AudioSystem>().SetBackend(null);
        listener = &GameObject::Create("ears").AddComponent<AudioListener>();
    }
    // Play on awake is switched off before the clip is set, so a source stays silent until the
    // test calls Play. The world owns the returned source.
    AudioSource& Source(std::shared_ptr<AudioClip> clip, Vector3 position = {}) {
        GameObject& object = GameObject::Create("speaker");
        object.transform().setPosition(position);
        auto& source = object.AddComponent<AudioSource>();
        source.setPlayOnAwake(false);
        source.setClip(std::move(clip));
        return source;
    }
};

}  // namespace

TEST(AudioSource, TimeAdvancesByPitchAndANonLoopingClipStopsAtItsEnd) {
    AudioFixture f;
    AudioSource& source = f.Source(AudioClip::Tone("beep", 440, 1.0f));
    source.setPitch(2.0f);
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    f.tw.Step();  // the voice starts; the clock runs from the next frame
    EXPECT_EQ(source.time(), 0.0f);
    ASSERT_NE(f.backend->FindVoice(source.voice()), nullptr);
    EXPECT_EQ(f.backend->FindVoice(source.voice())->mix.pitch, 2.0f);
    // Pitch 2 moves through the clip twice as fast: 10 frames x 0.02 s x 2 = 0.4 s.
    f.tw.Step(10);
    EXPECT_NEAR(source.time(), 10 * 0.02f * 2.0f, 1e-4f);
    f.tw.Step(14);  // 0.96 s of clip
    EXPECT_TRUE(source.isPlaying());
    // The 25th counted frame reaches 25 x 0.04 = 1.0 s, the length of the clip. The source stops,
    // its time goes back to zero and the voice is released.
    f.tw.Step(1);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0f);
    EXPECT_EQ(f.backend->activeVoiceCount(), 0);
}

TEST(AudioSource, LoopingClipWrapsWithoutRestartingItsVoice) {
    AudioFixture f;
    AudioSource& source = f.Source(AudioClip::Tone("hum", 100, 0.5f));
    source.setLoop(true);
    source.Play();
    f.tw.Step();
    const VoiceId voice = source.voice();
    f.tw.Step(30);  // 0.6 s
    EXPECT_TRUE(source.isPlaying());
    // 0.6 s into a 0.5 s loop leaves 0.1 s. The same voice id and a start count of 1 show that the
    // backend does the looping, not a second start.
    EXPECT_NEAR(source.time(), 0.1f, 1e-4f);
    EXPECT_EQ(source.voice(), voice);
    EXPECT_EQ(f.backend->startedCount(), 1);
    EXPECT_TRUE(f.backend->FindVoice(voice)->loop);
}

TEST(AudioSource, OneShotsOverlapAndEndOnTheirOwn) {
    AudioFixture f;
    AudioSource& source = f.Source(AudioClip::Tone("music", 200, 10.0f));
    source.setVolume(0.5f);
    source.Play();
    auto shot = AudioClip::Tone("shot", 800, 0.1f);
    // One-shots get voices of their own, so they neither replace the music nor each other.
    for (int pellet = 0; pellet < 3; ++pellet) source.PlayOneShot(shot, 0.5f);
    f.tw.Step();
    EXPECT_EQ(f.backend->CountVoices("shot"), 3);
    EXPECT_EQ(f.backend->CountVoices("music"), 1);
    EXPECT_FLOAT_EQ(f.backend->FindVoice("shot")->mix.gain, 0.25f) << "volume x volumeScale";
    EXPECT_EQ(source.oneShotCount(), 3);
    // 5 x 0.02 s covers the shot's 0.1 s exactly; the first step above only started the voices.
    f.tw.Step(5);
    EXPECT_EQ(source.oneShotCount(), 0);
    EXPECT_EQ(f.backend->CountVoices("shot"), 0);
    EXPECT_TRUE(source.isPlaying()) << "the clip goes on";

    // Stops the music so that the playing state below can only come from the one-shot.
    source.Stop();
    source.PlayOneShot(shot);
    EXPECT_TRUE(source.isPlaying()) << "a one-shot alone counts as playing";
    f.tw.Step(7);
    EXPECT_FALSE(source.isPlaying());
}

TEST(AudioSource, PlayClipAtPointDestroysItsObjectAfterTheClip) {
    AudioFixture f;
    AudioSource* temp = AudioSource::PlayClipAtPoint(AudioClip::Tone("pickup", 600, 0.3f), {0, 0, 2}, 0.8f);
    ASSERT_NE(temp, nullptr);
    // The handle turns null when the object is destroyed, whereas temp would be left dangling.
    Ref<GameObject> object(temp->gameObject());
    EXPECT_EQ(object->transform().position(), Vector3(0, 0, 2));
    f.tw.Step();
    const auto* voice = f.backend->FindVoice("pickup");
    ASSERT_NE(voice, nullptr);
    EXPECT_FLOAT_EQ(voice->mix.gain, 0.8f * 0.5f) << "fully 3D: 1 m / 2 m";
    // Still short of the clip's 0.3 s; the two steps after the check carry it past the end.
    f.tw.Step(14);  // 0.28 s
    EXPECT_TRUE(object);
    f.tw.Step(2);
    EXPECT_FALSE(object) << "destroyed at the end of the frame the clip ended";
    EXPECT_EQ(f.backend->activeVoiceCount(), 0);
    EXPECT_EQ(AudioSource::PlayClipAtPoint(nullptr, {}), nullptr);
}

TEST(AudioSource, GainCombinesVolumeMasterAndDistance) {
    AudioFixture f;
    auto clip = AudioClip::Tone("tone", 300, 5.0f);
    struct Case {
        const char* what;
        Vector3 position;
        float spatialBlend;
        AudioRolloffMode rolloff;
        float minDistance, maxDistance;
        float expectedGain;  // before volume 0.8 x master 0.5
    };
    // Logarithmic gain is minDistance / distance, with the distance held at maxDistance: 2 / 20 =
    // 0.1 at 40 m. Linear gain is (max - distance) / (max - min): (9 - 5) / (9 - 1) = 0.5. Spatial
    // blend mixes the 2D gain of 1 with the 3D gain: half of 1 plus half of 0.1 is 0.55.
    const Case cases[] = {
            {"2D ignores distance", {0, 0, 50}, 0.0f, AudioRolloffMode::Logarithmic, 1, 500, 1.0f},
            {"log inside min distance", {0, 0, 0.5f}, 1.0f, AudioRolloffMode::Logarithmic, 1, 500, 1.0f},
            {"log 1/d", {0, 0, 10}, 1.0f, AudioRolloffMode::Logarithmic, 1, 500, 0.1f},
            {"log holds beyond max", {0, 0, 40}, 1.0f, AudioRolloffMode::Logarithmic, 2, 20, 0.1f},
            {"linear half way", {0, 5, 0}, 1.0f, AudioRolloffMode::Linear, 1, 9, 0.5f},
            {"linear silent at max", {0, 15, 0}, 1.0f, AudioRolloffMode::Linear, 1, 15, 0.0f},
            {"half 3D", {0, 0, 10}, 0.5f, AudioRolloffMode::Logarithmic, 1, 500, 0.55f},
    };
    // Static, so it applies to each source in the loop and stays in force until it is set again
    // below.
    AudioListener::setVolume(0.5f);
    for (const Case& c : cases) {
        AudioSource& source = f.Source(clip, c.position);
        source.setVolume(0.8f);
        source.setSpatialBlend(c.spatialBlend);
        source.setRolloffMode(c.rolloff);
        source.setMinDistance(c.minDistance);
        source.setMaxDistance(c.maxDistance);
        source.Play();
        // The mix is worked out during the step, so the settings above have to be in place before
        // it.
        f.tw.Step();
        ASSERT_NE(f.backend->FindVoice(source.voice()), nullptr) << c.what;
        EXPECT_NEAR(f.backend->FindVoice(source.voice())->mix.gain, c.expectedGain * 0.8f * 0.5f, 1e-5f) << c.what;
        source.Stop();
    }

    AudioSource& right = f.Source(clip, {4, 0, 0});
    right.setSpatialBlend(1.0f);
    right.Play();
    f.tw.Step();
    EXPECT_NEAR(f.backend->FindVoice(right.voice())->mix.pan, 1.0f, 1e-5f) << "+x is the listener's right";
    right.setMute(true);
    f.tw.Step();
    // A muted source keeps its voice with a gain of zero, so its clip can run on unheard.
    EXPECT_EQ(f.backend->FindVoice(right.voice())->mix.gain, 0.0f);
    // Unmuted, and with the master volume back up, the source would be heard again; the zero gain
    // below can then only come from the disabled listener.
    right.setMute(false);
    AudioListener::setVolume(3.0f);
    EXPECT_EQ(AudioListener::volume(), 1.0f) << "master volume is clamped to 0..1";

    f.listener->setEnabled(false);
    f.tw.Step();
    EXPECT_EQ(f.backend->FindVoice(right.voice())->mix.gain, 0.0f) << "nothing is heard without a listener";
}

TEST(AudioSource, PauseHoldsTheClockAndListenerPauseSilencesAll) {
    AudioFixture f;
    auto clip = AudioClip::Tone("long", 300, 5.0f);
    AudioSource& game = f.Source(clip);
    AudioSource& menu = f.Source(clip);
    menu.setIgnoreListenerPause(true);
    game.Play();
    menu.Play();
    // One step starts the voices and ten more advance them by 0.2 s.
    f.tw.Step(11);
    EXPECT_NEAR(game.time(), 0.2f, 1e-4f);

    game.Pause();
    EXPECT_FALSE(game.isPlaying());
    f.tw.Step(10);
    EXPECT_NEAR(game.time(), 0.2f, 1e-4f);
    // A paused source gives up its voice but remembers its position.
    EXPECT_EQ(f.backend->CountVoices("long"), 1) << "only the menu source sounds";
    game.UnPause();
    f.tw.Step(1);
    // UnPause gets a voice in the next step, started 0.2 s into the clip.
    EXPECT_NEAR(f.backend->FindVoice(game.voice())->startTime, 0.2f, 1e-4f) << "resumes where it paused";

    AudioListener::setPause(true);
    // The listener's pause stops the clock of game, whose time must stay exactly equal. The menu
    // source ignores the pause and gains 10 x 0.02 = 0.2 s.
    const float held = game.time();
    const float menuBefore = menu.time();
    f.tw.Step(10);
    EXPECT_EQ(game.time(), held);
    EXPECT_NEAR(menu.time(), menuBefore + 0.2f, 1e-4f);
    EXPECT_EQ(f.backend->CountVoices("long"), 1);
    AudioListener::setPause(false);
    // The voice of game comes back in the first step after the pause, without another Play call.
    f.tw.Step();
    EXPECT_EQ(f.backend->CountVoices("long"), 2);
}

TEST(AudioSource, PlayDelayedWaitsBeforeTheVoiceStarts) {
    AudioFixture f;
    AudioSource& source = f.Source(AudioClip::Tone("late", 300, 1.0f));
    // 0.1 s is five frames: four steps bring no voice, the fifth starts it. The source counts as
    // playing while it waits, with its time held at zero.
    source.PlayDelayed(0.1f);
    EXPECT_TRUE(source.isPlaying());
    f.tw.Step(4);
    EXPECT_EQ(f.backend->activeVoiceCount(), 0);
    EXPECT_EQ(source.time(), 0.0f);
    f.tw.Step(1);
    EXPECT_EQ(f.backend->activeVoiceCount(), 1);
}

TEST(AudioSource, PlayOnAwakeDisableAndClipChange) {
    AudioFixture f;
    GameObject& object = GameObject::Create("ambient");
    // Inactive before the component is added, so waking is put off until the clip is in place.
    object.SetActive(false);
    auto& source = object.AddComponent<AudioSource>();
    source.setClip(AudioClip::Tone("wind", 100, 3.0f));
    EXPECT_FALSE(source.isPlaying());
    object.SetActive(true);
    EXPECT_TRUE(source.isPlaying()) << "plays on awake when enabled";
    f.tw.Step();
    EXPECT_EQ(f.backend->activeVoiceCount(), 1);
    source.setEnabled(false);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(f.backend->activeVoiceCount(), 0) << "disabling stops the voice at once";
    // With play on awake off, enabling the source again leaves the start to the explicit Play
    // below.
    source.setPlayOnAwake(false);
    source.setEnabled(true);
    source.Play();
    f.tw.Step();
    source.setClip(AudioClip::Tone("rain", 100, 3.0f));
    EXPECT_FALSE(source.isPlaying()) << "a new clip stops the old one";
    // Checked without a step: changing the clip releases the voice inside the call.
    EXPECT_EQ(f.backend->activeVoiceCount(), 0);
}

TEST(AudioSource, DisabledSourceRefusesAndTemporarySourcesWaitForConstruction) {
    AudioFixture f;
    auto clip = AudioClip::Tone("blip", 500, 0.1f);
    AudioSource& source = f.Source(clip);
    source.setEnabled(false);
    source.Play();
    source.PlayOneShot(clip);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(f.tw->logHistory().Contains("cannot play a disabled audio source", LogLevel::Warning));

    // A fire-and-forget sound asked for while a template is being built starts once the build ends.
    f.tw->BeginConstruction();
    // The object exists straight away, but its hooks wait for the construction to end, so it is
    // not playing yet.
    AudioSource* temp = AudioSource::PlayClipAtPoint(clip, {1, 0, 0});
    Ref<GameObject> object(temp->gameObject());
    EXPECT_FALSE(temp->isPlaying());
    f.tw->EndConstruction();
    EXPECT_TRUE(temp->isPlaying());
    // One step to start the voice, five for the 0.1 s clip, and two to spare for the object to be
    // destroyed.
    f.tw.Step(8);
    EXPECT_FALSE(object) << "it still cleans up after itself";
}

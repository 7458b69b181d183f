// The made sounds (each audible, of its length, never clipping) and an event with no clip heard in the mixer.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/hv-client/GeneratedSounds.h"
#include "client/SdlAudio.h"
#include "client/SoundSynth.h"
#include "engine/Engine.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "game/weapons/ExplosionDamage.h"
#include "game/weapons/Gun.h"
#include "tests/support/TestWorld.h"

namespace {

using client::SynthSound;

// Peak and rms are in sample units, where full scale is 1.0. The finite flag is kept apart because
// a NaN sample would not show in peak: std::max(peak, NaN) compares false and keeps the old peak.
struct Loudness {
    float peak = 0.0f;
    float rms = 0.0f;
    bool finite = true;
};

// Takes the samples as one flat run, so interleaved stereo is measured across both channels
// together. For {0.5, -0.5} both peak and rms come out as 0.5.
Loudness Measure(const std::vector<float>& samples) {
    Loudness l;
    // Summed in double, so that small squares are not lost to rounding over thousands of samples.
    double sum = 0.0;
    for (float s : samples) {
        l.finite = l.finite && std::isfinite(s);
        l.peak = std::max(l.peak, std::fabs(s));
        sum += static_cast<double>(s) * s;
    }
    // Without the check for an empty run this would divide 0 by 0 and give NaN.
    l.rms = samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
    return l;
}

// Both length bounds are inclusive.
struct SoundCase {
    SynthSound sound;
    float minSeconds, maxSeconds;
};

TEST(GeneratedSounds, EveryMadeSoundIsAudibleShortAndNeverClips) {
    const SoundCase cases[] = {
            {SynthSound::PistolShot, 0.1f, 0.4f},  {SynthSound::RifleShot, 0.1f, 0.5f},
            {SynthSound::ShotgunShot, 0.2f, 0.7f}, {SynthSound::SniperShot, 0.3f, 0.9f},
            {SynthSound::KnifeSwing, 0.08f, 0.3f}, {SynthSound::Reload, 0.15f, 0.5f},
            {SynthSound::DryFire, 0.02f, 0.15f},   {SynthSound::Hit, 0.05f, 0.3f},
            {SynthSound::Footstep, 0.04f, 0.2f},   {SynthSound::Land, 0.08f, 0.3f},
            {SynthSound::Explosion, 0.8f, 2.5f},   {SynthSound::PickUp, 0.1f, 0.4f},
            {SynthSound::UiClick, 0.01f, 0.08f},
    };
    // Ties the table to the declared number of sounds: if that count grows and no row is added,
    // the test stops here.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(client::SynthSoundCount));
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(client::ToString(c.sound));
        const std::shared_ptr<engine::AudioClip> clip = client::Synthesize(c.sound);
        // Fatal, because the lines below dereference the clip.
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_GE(clip->length(), c.minSeconds);
        EXPECT_LE(clip->length(), c.maxSeconds);
        const Loudness l = Measure(clip->data());
        EXPECT_TRUE(l.finite);
        EXPECT_LT(l.peak, 0.95f) << "clips";
        EXPECT_GT(l.peak, 0.5f) << "too quiet";
        // Peak alone would pass a single spike in silence: one sample of 0.9 among 4800 zeros has
        // an rms of about 0.013 and fails here.
        EXPECT_GT(l.rms, 0.03f) << "hardly audible";
        // Ends quietly, without a click.
        EXPECT_LT(std::fabs(clip->data().back()), 0.02f);
    }
}

TEST(GeneratedSounds, WeaponFamiliesSoundDifferentAndAreMadeOnce) {
    // Copied into vectors, so the samples outlive the temporary clip pointer.
    const std::vector<float> pistol = client::Synthesize(SynthSound::PistolShot)->data();
    const std::vector<float> shotgun = client::Synthesize(SynthSound::ShotgunShot)->data();
    const std::vector<float> sniper = client::Synthesize(SynthSound::SniperShot)->data();
    EXPECT_NE(pistol.size(), shotgun.size());
    EXPECT_NE(shotgun.size(), sniper.size());
    // Compares contents, so any noise in a sound has to come out the same on each call.
    EXPECT_EQ(pistol, client::Synthesize(SynthSound::PistolShot)->data()) << "the same kind, other samples";
    client::SoundBank bank;
    // Compares pointers, not samples: the bank must hand out one shared clip for repeated
    // requests.
    EXPECT_EQ(bank.Get(SynthSound::Reload).get(), bank.Get(SynthSound::Reload).get());
}

TEST(GeneratedSounds, GunsWithoutClipsGetTheirFamilysShotAndKeepTheClipsTheyHave) {
    hvtest::TestWorld tw;
    struct GunCase {
        game::GunType family;
        const char* shot;  // empty: none (thrown)
    };
    const GunCase cases[] = {{game::GunType::Shotgun, "SynthShotgunShot"},
                             {game::GunType::Sniper, "SynthSniperShot"},
                             {game::GunType::Pistol, "SynthPistolShot"},
                             {game::GunType::Machinegun, "SynthRifleShot"},
                             {game::GunType::Burst, "SynthRifleShot"},
                             {game::GunType::Knife, "SynthKnifeSwing"},
                             {game::GunType::Grenade, ""}};
    std::vector<game::hv_Gun*> guns;
    tw->BeginConstruction();
    for (size_t i = 0; i < std::size(cases); ++i)
        guns.push_back(&engine::GameObject::Create("Gun").AddComponent<game::hv_Gun>());
    game::hv_Gun& recorded = engine::GameObject::Create("Recorded").AddComponent<game::hv_Gun>();
    recorded.FireSound = engine::AudioClip::Tone("Recorded", 440.0f, 0.1f);
    tw->EndConstruction();
    // Has to come before Frame(), which chooses the shot by family.
    for (size_t i = 0; i < guns.size(); ++i) guns[i]->fireMode = cases[i].family;  // as the set-up reads the record
    hvclient::GeneratedSounds sounds;
    sounds.Frame();
    for (size_t i = 0; i < guns.size(); ++i) {
        SCOPED_TRACE(std::string(game::ToString(cases[i].family)));
        // A gun with no clip counts as "", which is what the Grenade row expects.
        EXPECT_EQ(guns[i]->FireSound ? guns[i]->FireSound->name() : "", cases[i].shot);
        // The reload sound is expected for every family in the table, Knife and Grenade included.
        ASSERT_NE(guns[i]->ReloadSound, nullptr);
        EXPECT_EQ(guns[i]->ReloadSound->name(), "SynthReload");
    }
    // This gun went through the same Frame() call, so its name shows that a clip already set is
    // not replaced.
    EXPECT_EQ(recorded.FireSound->name(), "Recorded");
}

// A listener at the origin and an explosion (which has no clip of its own) at `distance` metres; what the mixer
// plays over the next frames.
Loudness HeardExplosion(float distance, bool withGeneratedSounds) {
    hvtest::TestWorld tw;
    // Held here as well as by the audio system, so the test can pull the mix itself through
    // MixInto.
    auto mixer = std::make_shared<client::SdlAudioBackend>();
    tw->System<engine::AudioSystem>().SetBackend(mixer);
    hvclient::GeneratedSounds sounds;
    tw->BeginConstruction();
    engine::GameObject::Create("Ears").AddComponent<engine::AudioListener>();
    engine::GameObject& blast = engine::GameObject::Create("Explosion");
    blast.transform().setPosition(engine::Vector3(distance, 0.0f, 0.0f));
    blast.AddComponent<game::hv_ExplosionDamage>().isNetwork = true;  // a copy: shown, deals no damage
    tw->EndConstruction();
    // Runs before the step, so the explosion already has its clip when the world advances.
    if (withGeneratedSounds) sounds.Frame();
    tw.Step(1);
    // Two interleaved channels of 4800 frames make 9600 floats. They start at zero, so if nothing
    // is mixed in, the peak stays exactly 0.
    std::vector<float> out(2 * 4800, 0.0f);
    mixer->MixInto(out.data(), 4800);
    return Measure(out);
}

TEST(GeneratedSounds, AnExplosionWithoutAClipIsHeardAndFadesWithDistance) {
    const Loudness near = HeardExplosion(3.0f, true);
    const Loudness far = HeardExplosion(40.0f, true);
    EXPECT_GT(near.rms, 0.01f) << "nothing heard";
    EXPECT_LT(near.peak, 1.0f);
    // Relative to the near result, so the check does not depend on the overall level: a near rms
    // of 0.04 needs a far one below 0.02.
    EXPECT_LT(far.rms, near.rms * 0.5f) << "no distance attenuation";
    // The control run: the same near explosion without Frame() must be silent, which shows that
    // the sound heard above came from the generated clips.
    EXPECT_EQ(HeardExplosion(3.0f, false).peak, 0.0f) << "heard without the generated sounds";
}

}  // namespace

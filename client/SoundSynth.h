#pragma once
// Short sounds made from noise bursts and enveloped tones, for the events that have no recorded clip: shots of
// each weapon family, the knife, reloading, a dry trigger, a hit, a footstep, a jump and a landing, an
// explosion, a pick-up and the interface's click. Each is made once per bank and shared; the same kind always
// gives the same samples (the noise is seeded per kind).
#include <array>
#include <memory>

#include "engine/audio/AudioClip.h"

namespace client {

enum class SynthSound {
    PistolShot,
    RifleShot,
    ShotgunShot,
    SniperShot,
    KnifeSwing,
    Reload,
    DryFire,
    Hit,
    Footstep,
    Land,
    Explosion,
    PickUp,
    UiClick,
};
inline constexpr int SynthSoundCount = static_cast<int>(SynthSound::UiClick) + 1;
const char* ToString(SynthSound sound);

/// Makes the sound: mono at `frequency` Hz, peak 0.9.
std::shared_ptr<engine::AudioClip> Synthesize(SynthSound sound, int frequency = 44100);

/// The sounds made so far, each made on first use.
class SoundBank {
public:
    const std::shared_ptr<engine::AudioClip>& Get(SynthSound sound);

private:
    std::array<std::shared_ptr<engine::AudioClip>, SynthSoundCount> m_clips;
};

}  // namespace client

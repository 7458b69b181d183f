#pragma once
#include <cstdint>
#include <memory>

namespace engine {

class AudioClip;

/// Identifies one playing voice (a source's clip or one of its one-shots) for the world's lifetime.
using VoiceId = uint32_t;

/// How a voice is heard this frame; computed by the audio system from the source, the listener and the
/// master volume.
struct VoiceMix {
    /// 0..1: source volume x one-shot scale x master volume x distance attenuation (0 when muted or when
    /// the world has no listener).
    float gain = 1.0f;
    /// -1 (left) .. 1 (right) from the listener's point of view; 0 for 2D sounds.
    float pan = 0.0f;
    /// Playback rate (1 = normal).
    float pitch = 1.0f;
};

/// What makes sound. The engine keeps the play state and the clock of every source; a backend only plays
/// what it is told: a voice starts at a clip time, gets a new mix every frame, and stops. The SDL2 backend
/// of the client mixes these into the device; the null backend records them.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// Starts playing `clip` from `time` seconds (looping when asked).
    virtual void StartVoice(VoiceId id, std::shared_ptr<const AudioClip> clip, float time, bool loop,
                            const VoiceMix& mix) = 0;
    /// New gain, pan and pitch for a playing voice (once per frame).
    virtual void UpdateVoice(VoiceId id, const VoiceMix& mix) = 0;
    /// Stops a voice; unknown ids are ignored.
    virtual void StopVoice(VoiceId id) = 0;
};

}  // namespace engine

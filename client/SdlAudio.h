#pragma once
// The engine's voices mixed into an SDL2 audio device: each voice plays its clip (resampled to the device rate,
// at its pitch) with the gain and pan the audio system works out from the source, the listener and the distance.
#include <map>
#include <memory>

#include <SDL.h>

#include "engine/audio/AudioBackend.h"

namespace client {

class SdlAudioBackend final : public engine::AudioBackend {
public:
    /// Opens the default output device; without one (or with SDL_AUDIODRIVER=dummy) the backend plays silence
    /// and keeps working.
    SdlAudioBackend();
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    void StartVoice(engine::VoiceId id, std::shared_ptr<const engine::AudioClip> clip, float time, bool loop,
                    const engine::VoiceMix& mix) override;
    void UpdateVoice(engine::VoiceId id, const engine::VoiceMix& mix) override;
    void StopVoice(engine::VoiceId id) override;

    /// Gain of the effects, 0..1: every one-shot voice (looping voices, the music and ambience, keep theirs).
    void setEffectsVolume(float volume);
    float effectsVolume() const { return m_effectsVolume; }
    /// Mixes the next `frames` stereo frames of the playing voices into `out` (added to what is there, clamped
    /// to -1..1): what the device's callback plays; callable without a device (tests, offline rendering).
    void MixInto(float* out, int frames);
    int rate() const { return m_rate; }

    bool hasDevice() const { return m_device != 0; }
    int voiceCount() const;

private:
    struct Voice {
        std::shared_ptr<const engine::AudioClip> clip;
        double position = 0.0;  // frames into the clip
        bool loop = false;
        engine::VoiceMix mix;
    };
    static void Callback(void* self, Uint8* stream, int bytes);
    void Mix(float* out, int frames);

    SDL_AudioDeviceID m_device = 0;
    int m_rate = 48000;
    float m_effectsVolume = 1.0f;               // guarded by the device lock
    std::map<engine::VoiceId, Voice> m_voices;  // guarded by the device lock
};

}  // namespace client

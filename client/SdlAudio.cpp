/*
 * Mixes voices into stereo float samples, either on SDL's audio thread through Callback or on
 * request through MixInto. Both end in Mix, which adds each voice to the output and moves its
 * position on. The voice map and the effects volume are shared with the audio thread, so the
 * methods that change them take the device lock; SDL already holds it around the callback.
 */
#include "client/SdlAudio.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/AudioClip.h"

namespace client {

namespace {

// Holds the device lock for a scope (a no-op without a device).
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : m_device(device) {
        if (m_device) SDL_LockAudioDevice(m_device);
    }
    ~DeviceLock() {
        if (m_device) SDL_UnlockAudioDevice(m_device);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID m_device;
};

}  // namespace

SdlAudioBackend::SdlAudioBackend() {
    // On failure here or below, m_device stays 0 and m_rate keeps its default, so voices can still
    // be started and mixed through MixInto.
    if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioBackend::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The last 0 allows no changes to the wanted format: SDL converts for the hardware itself, and
    // Mix can count on stereo floats.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!m_device) return;
    m_rate = have.freq;
    // A device opens paused, so the callback first runs here, after m_rate is set.
    SDL_PauseAudioDevice(m_device, 0);
}

SdlAudioBackend::~SdlAudioBackend() {
    // Closing ends the callback before the voices it reads are destroyed.
    if (m_device) SDL_CloseAudioDevice(m_device);
}

void SdlAudioBackend::StartVoice(engine::VoiceId id, std::shared_ptr<const engine::AudioClip> clip, float time,
                                 bool loop, const engine::VoiceMix& mix) {
    // Mix relies on a clip with at least one frame: it wraps a loop by subtracting the clip's
    // length.
    if (!clip || clip->samples() <= 0) return;
    DeviceLock lock(m_device);
    // The start time becomes a frame position: 0.5 s into a 44100 Hz clip is frame 22050. An id
    // already in use has its voice replaced.
    m_voices[id] = Voice{clip, static_cast<double>(time) * clip->frequency(), loop, mix};
}

void SdlAudioBackend::UpdateVoice(engine::VoiceId id, const engine::VoiceMix& mix) {
    DeviceLock lock(m_device);
    if (auto it = m_voices.find(id); it != m_voices.end()) it->second.mix = mix;
}

void SdlAudioBackend::StopVoice(engine::VoiceId id) {
    DeviceLock lock(m_device);
    m_voices.erase(id);
}

void SdlAudioBackend::setEffectsVolume(float volume) {
    DeviceLock lock(m_device);
    m_effectsVolume = std::clamp(volume, 0.0f, 1.0f);
}

void SdlAudioBackend::MixInto(float* out, int frames) {
    DeviceLock lock(m_device);
    Mix(out, frames);
}

int SdlAudioBackend::voiceCount() const {
    DeviceLock lock(m_device);
    return static_cast<int>(m_voices.size());
}

void SdlAudioBackend::Callback(void* self, Uint8* stream, int bytes) {
    // Mix adds to the buffer, so it has to start as silence.
    std::memset(stream, 0, static_cast<size_t>(bytes));
    static_cast<SdlAudioBackend*>(self)->Mix(reinterpret_cast<float*>(stream),
                                             bytes / static_cast<int>(2 * sizeof(float)));
}

// Runs on the device's thread with the lock held.
void SdlAudioBackend::Mix(float* out, int frames) {
    for (auto it = m_voices.begin(); it != m_voices.end();) {
        Voice& v = it->second;
        const engine::AudioClip& clip = *v.clip;
        const std::vector<float>& data = clip.data();
        const int channels = std::max(clip.channels(), 1);
        // Clip frames per output frame: a 44100 Hz clip on a 48000 Hz device at pitch 1 moves
        // 0.91875 frames each time. The floor on the pitch keeps a voice moving forward.
        const double step = static_cast<double>(clip.frequency()) / m_rate * std::max(v.mix.pitch, 0.01f);
        const float pan = std::clamp(v.mix.pan, -1.0f, 1.0f);
        const float gain = v.mix.gain * (v.loop ? 1.0f : m_effectsVolume);
        // The centre plays both sides at full gain and panning only lowers the far side: a pan of
        // 0.5 gives left 0.5 and right 1.
        const float left = gain * std::min(1.0f, 1.0f - pan), right = gain * std::min(1.0f, 1.0f + pan);
        bool ended = false;
        for (int f = 0; f < frames; ++f) {
            auto frame = static_cast<int>(v.position);
            if (frame >= clip.samples()) {
                if (!v.loop) {
                    ended = true;
                    break;
                }
                // Subtracting the length instead of resetting to 0 keeps the fraction, so a
                // resampled loop stays in time.
                v.position -= clip.samples();
                frame = static_cast<int>(v.position);
            }
            const size_t at = static_cast<size_t>(frame) * static_cast<size_t>(channels);
            // A mono clip feeds both sides; channels beyond the second are not heard.
            const float l = data[at], r = channels > 1 ? data[at + 1] : l;
            out[2 * f] += l * left;
            out[2 * f + 1] += r * right;
            v.position += step;
        }
        // A finished one-shot stays silent until the engine stops it; its clock ends it there.
        if (ended) v.position = clip.samples();
        ++it;
    }
    // Clamped once after the voices are summed, so the order of the voices does not change how
    // loud passages are cut.
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace client

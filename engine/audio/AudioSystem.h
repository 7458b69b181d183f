#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"

namespace engine {

class AudioListener;

/// Per-world audio: the backend (a NullAudioBackend until the client attaches its own), the master volume
/// and pause, and the per-frame step of every enabled source. Runs at the Render phase, after LateUpdate
/// moved cameras and listeners, with the unscaled frame time.
class AudioSystem final : public WorldSystem {
public:
    explicit AudioSystem(World& world);
    void OnPhase(FramePhase phase, float deltaTime) override;

    /// Replaces the backend (null brings back a NullAudioBackend); playing voices restart in the new one.
    void SetBackend(std::shared_ptr<AudioBackend> backend);
    AudioBackend& backend() const { return *m_backend; }

    /// Master volume 0..1.
    float volume() const { return m_volume; }
    void setVolume(float value);
    bool paused() const { return m_paused; }
    void setPaused(bool paused) { m_paused = paused; }
    /// The listener distances are measured from (the first enabled one), or null.
    AudioListener* listener() const { return m_listeners.empty() ? nullptr : m_listeners.front(); }
    const std::vector<AudioSource*>& sources() const { return m_sources; }

    /// Distance factor 0..1 of a 3D sound `distance` metres from the listener.
    static float Attenuation(AudioRolloffMode mode, float minDistance, float maxDistance, float distance);
    VoiceId NextVoiceId() { return ++m_lastVoice; }

    // Enrolment from the components' enable and disable hooks.
    void Add(AudioSource& source);
    void Remove(AudioSource& source);
    void Add(AudioListener& listener);
    void Remove(AudioListener& listener);

private:
    World& m_world;
    std::shared_ptr<AudioBackend> m_backend;
    float m_volume = 1.0f;
    bool m_paused = false;
    VoiceId m_lastVoice = 0;
    std::vector<AudioSource*> m_sources;
    std::vector<AudioListener*> m_listeners;
    std::vector<Ref<AudioSource>> m_scratch;
};

}  // namespace engine

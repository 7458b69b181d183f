/*
 * Keeps the playback state of a source and turns it into backend voices. The public calls change
 * flags and clocks and stop voices; voices are started only in Tick, which AudioSystem runs each
 * frame on live sources. A cleared m_started with m_playing still set therefore means that the
 * next Tick not held by a pause or delay opens a new voice at m_time. One-shots follow the same
 * scheme, each with its own clock and voice. Mix works out the pitch, gain and pan sent with each
 * start and update.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {
// A clip counts as finished this close to its end (absorbs float drift of many small steps), seconds.
constexpr float EndEpsilon = 1e-5f;
}  // namespace

const char* ToString(AudioRolloffMode mode) { return mode == AudioRolloffMode::Linear ? "Linear" : "Logarithmic"; }

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
    if (clip == m_clip) return;
    if (m_playing) {
        // One-shots lose their voices here too but stay in the list, so a later Tick resumes them
        // from their own clocks.
        StopVoices();
        m_playing = false;
        m_time = 0.0f;
        m_delay = 0.0f;
    }
    m_clip = std::move(clip);
}

void AudioSource::setLoop(bool value) {
    if (value == m_loop) return;
    m_loop = value;
    if (m_started) {  // the backend's voice was started with the old setting
        if (AudioSystem* system = world().FindSystem<AudioSystem>()) system->backend().StopVoice(m_voice);
        m_voice = 0;
        m_started = false;
    }
}

void AudioSource::setVolume(float value) { m_volume = Mathf::Clamp01(value); }
void AudioSource::setPitch(float value) { m_pitch = Mathf::Clamp(value, -3.0f, 3.0f); }
void AudioSource::setSpatialBlend(float value) { m_spatialBlend = Mathf::Clamp01(value); }
void AudioSource::setMinDistance(float metres) { m_minDistance = std::max(metres, 0.0f); }
void AudioSource::setMaxDistance(float metres) { m_maxDistance = std::max(metres, 0.0f); }
void AudioSource::setPriority(int value) { m_priority = std::clamp(value, 0, 256); }
void AudioSource::setSpread(float degrees) { m_spread = Mathf::Clamp(degrees, 0.0f, 360.0f); }

void AudioSource::OnEnable() {
    world().System<AudioSystem>().Add(*this);
    if (m_playOnAwake && m_clip) Play();
}

void AudioSource::OnDisable() {
    // Disabling forgets the position and drops the one-shots, so a source enabled again can only
    // begin afresh through m_playOnAwake or a new call.
    Stop();
    world().System<AudioSystem>().Remove(*this);
}

// Silences the backend without touching m_playing, m_time or the one-shot clocks, which lets
// Pause, a listener pause and a backend change resume where they left off. The flags are reset
// even when the world has no audio system.
void AudioSource::StopVoices() {
    AudioSystem* system = world().FindSystem<AudioSystem>();
    if (m_voice != 0 && system) system->backend().StopVoice(m_voice);
    m_voice = 0;
    m_started = false;
    for (OneShot& shot : m_oneShots) {
        if (shot.voice != 0 && system) system->backend().StopVoice(shot.voice);
        shot.voice = 0;
        shot.started = false;
    }
}

bool AudioSource::CanPlay() const {
    if (isLive()) return true;
    Debug::LogWarningFormat("AudioSource '{}': cannot play a disabled audio source", name());
    return false;
}

void AudioSource::Play() {
    if (!m_clip || !CanPlay()) return;
    if (m_started) {
        if (AudioSystem* system = world().FindSystem<AudioSystem>()) system->backend().StopVoice(m_voice);
        m_voice = 0;
        m_started = false;
    }
    m_playing = true;
    // One-shots share this flag, so those held by an earlier Pause resume as well.
    m_paused = false;
    m_delay = 0.0f;
    // A negative pitch runs the clock down, so it begins at the end: 2.0 for a 2 s clip.
    m_time = m_pitch < 0.0f ? m_clip->length() : 0.0f;
}

void AudioSource::PlayDelayed(float seconds) {
    Play();
    // Play clears the delay, so it has to be set afterwards.
    if (m_playing) m_delay = std::max(seconds, 0.0f);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip || !CanPlay()) return;
    // Only queued here; the next Tick starts the voice. On a paused source it waits until UnPause
    // or Play clears the pause.
    m_oneShots.push_back(OneShot{std::move(clip), std::max(volumeScale, 0.0f), 0.0f, 0, false});
}

void AudioSource::Stop() {
    StopVoices();
    m_oneShots.clear();
    m_playing = false;
    m_paused = false;
    m_delay = 0.0f;
    m_time = 0.0f;
}

void AudioSource::Pause() {
    if (m_paused || !isPlaying()) return;
    StopVoices();  // resumed from m_time by UnPause
    m_paused = true;
}

// Pause cleared the started flags, so the next Tick opens new voices at the held times.
void AudioSource::UnPause() { m_paused = false; }

bool AudioSource::isPlaying() const { return !m_paused && (m_playing || !m_oneShots.empty()); }

void AudioSource::setTime(float seconds) {
    const float length = m_clip ? m_clip->length() : 0.0f;
    m_time = Mathf::Clamp(seconds, 0.0f, length);
    if (m_started) {  // seek: the voice restarts from the new time on the next step
        if (AudioSystem* system = world().FindSystem<AudioSystem>()) system->backend().StopVoice(m_voice);
        m_voice = 0;
        m_started = false;
    }
}

int AudioSource::timeSamples() const {
    return m_clip ? static_cast<int>(m_time * static_cast<float>(m_clip->frequency())) : 0;
}

void AudioSource::setTimeSamples(int samples) {
    if (m_clip) setTime(static_cast<float>(samples) / static_cast<float>(m_clip->frequency()));
}

AudioSource* AudioSource::PlayClipAtPoint(std::shared_ptr<AudioClip> clip, const Vector3& position, float volume) {
    if (!clip) return nullptr;
    GameObject& object = GameObject::Create("One shot audio");
    object.transform().setPosition(position);
    auto& source = object.AddComponent<AudioSource>();
    // If AddComponent already enabled the source, OnEnable found no clip to play, hence the
    // explicit Play below.
    source.setClip(std::move(clip));
    source.setSpatialBlend(1.0f);
    source.setVolume(volume);
    source.m_destroyWhenDone = true;
    // Inside a construction scope the source is not enabled yet: play-on-awake starts it when it is.
    if (source.isLive()) source.Play();
    return &source;
}

VoiceMix AudioSource::Mix(const AudioSystem& system, float volumeScale) const {
    VoiceMix mix;
    mix.pitch = m_pitch;
    // volumeScale may exceed 1 to lift a quiet source, but the final product is clamped: in 2D at
    // full master volume, volume 0.5 with scale 3 gives gain 1, not 1.5.
    float gain = m_mute ? 0.0f : m_volume * volumeScale;
    if (!m_ignoreListenerVolume) gain *= system.volume();
    const AudioListener* listener = system.listener();
    if (!listener) {
        // Without a listener even 2D sounds are silent, though Tick keeps their clocks running.
        mix.gain = 0.0f;
        return mix;
    }
    if (m_spatialBlend > 0.0f) {
        const Vector3 ears = listener->transform().position();
        const Vector3 offset = transform().position() - ears;
        const float distance = offset.magnitude();
        const float attenuation = AudioSystem::Attenuation(m_rolloff, m_minDistance, m_maxDistance, distance);
        // Blend 0.5 with attenuation 0.25 gives a factor of 0.625, halfway between the 2D and 3D
        // levels.
        gain *= Mathf::Lerp(1.0f, attenuation, m_spatialBlend);
        // Avoids dividing by zero when source and listener coincide. Pan is the sideways part of
        // the unit direction: a source directly to the right at blend 0.5 gives 0.5.
        if (distance > 1e-4f)
            mix.pan = Mathf::Clamp(Vector3::Dot(offset / distance, listener->transform().right()) * m_spatialBlend,
                                   -1.0f, 1.0f);
    }
    mix.gain = Mathf::Clamp01(gain);
    return mix;
}

void AudioSource::Tick(AudioSystem& system, float deltaTime, bool suspended) {
    if (suspended) {  // the listener is paused: hold the clocks, silence the voices
        if (m_started || std::any_of(m_oneShots.begin(), m_oneShots.end(), [](const OneShot& s) { return s.started; }))
            StopVoices();
        return;
    }
    if (m_paused) return;
    AudioBackend& backend = system.backend();

    if (m_playing && m_clip) {
        const float length = m_clip->length();
        // Taken before any start below, so a voice begins exactly at m_time and its clock first
        // moves on the following frame.
        bool advance = m_started;
        if (m_delay > 0.0f) {
            // With a delay of 0.05 s and frames of 0.02 s, two frames wait and the third starts
            // the voice; the 0.01 s overshoot is dropped.
            m_delay -= deltaTime;
            if (m_delay > 0.0f)
                advance = false;
            else
                m_delay = 0.0f;
        }
        if (advance) {
            m_time += m_pitch * deltaTime;
            if (m_time >= length - EndEpsilon || m_time < 0.0f) {
                if (m_loop && length > 0.0f) {
                    // The voice is not restarted on a wrap, because the backend was given m_loop
                    // at the start. In a 2 s clip 2.1 becomes 0.1 and, playing backwards, -0.1
                    // becomes 1.9.
                    m_time = Mathf::Repeat(m_time, length);
                } else {
                    backend.StopVoice(m_voice);
                    m_voice = 0;
                    m_started = false;
                    m_playing = false;
                    m_time = 0.0f;
                }
            }
        }
        if (m_playing && m_delay <= 0.0f) {
            const VoiceMix mix = Mix(system, 1.0f);
            if (!m_started) {
                m_voice = system.NextVoiceId();
                backend.StartVoice(m_voice, m_clip, m_time, m_loop, mix);
                m_started = true;
            } else {
                backend.UpdateVoice(m_voice, mix);
            }
        }
    }

    for (size_t i = 0; i < m_oneShots.size();) {
        OneShot& shot = m_oneShots[i];
        // The absolute pitch makes this clock count up towards the end even when the pitch is
        // negative.
        if (shot.started) shot.time += std::fabs(m_pitch) * deltaTime;
        if (shot.time >= shot.clip->length() - EndEpsilon) {
            backend.StopVoice(shot.voice);
            // Erasing moves the next one-shot into slot i, so the index must not advance.
            m_oneShots.erase(m_oneShots.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const VoiceMix mix = Mix(system, shot.volumeScale);
        if (!shot.started) {
            shot.voice = system.NextVoiceId();
            backend.StartVoice(shot.voice, shot.clip, shot.time, false, mix);
            shot.started = true;
        } else {
            backend.UpdateVoice(shot.voice, mix);
        }
        ++i;
    }

    // The early returns above keep a paused or suspended temporary source alive, and isPlaying
    // also waits for its one-shots.
    if (m_destroyWhenDone && !isPlaying() && !gameObject().isDestroying()) Destroy(gameObject());
}

}  // namespace engine

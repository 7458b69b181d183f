#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class AudioClip;
class AudioSystem;

enum class AudioRolloffMode {
    Logarithmic,  // minDistance / distance, no further drop beyond maxDistance
    Linear,       // 1 at minDistance falling to 0 at maxDistance
};
const char* ToString(AudioRolloffMode mode);

/// Plays clips at its object's position. The engine keeps the clock: `time` advances by pitch x
/// unscaled frame time from the frame after Play (sound is not slowed by Time.timeScale; the listener's
/// pause stops it). A looping clip wraps; any other stops at its end. One-shots overlap on the same source.
class AudioSource : public Behaviour {
public:
    const std::shared_ptr<AudioClip>& clip() const { return m_clip; }
    /// Changing the clip stops what the source was playing.
    void setClip(std::shared_ptr<AudioClip> clip);
    /// 0..1.
    float volume() const { return m_volume; }
    void setVolume(float value);
    /// Playback rate, -3..3 (negative plays backwards).
    float pitch() const { return m_pitch; }
    void setPitch(float value);
    bool loop() const { return m_loop; }
    void setLoop(bool value);
    bool mute() const { return m_mute; }
    void setMute(bool value) { m_mute = value; }
    /// Plays the clip when the source becomes enabled on an active object (default true).
    bool playOnAwake() const { return m_playOnAwake; }
    void setPlayOnAwake(bool value) { m_playOnAwake = value; }
    /// 0 = 2D (no distance effect) .. 1 = fully 3D.
    float spatialBlend() const { return m_spatialBlend; }
    void setSpatialBlend(float value);
    /// Metres within which the sound is at full volume.
    float minDistance() const { return m_minDistance; }
    void setMinDistance(float metres);
    float maxDistance() const { return m_maxDistance; }
    void setMaxDistance(float metres);
    AudioRolloffMode rolloffMode() const { return m_rolloff; }
    void setRolloffMode(AudioRolloffMode mode) { m_rolloff = mode; }
    /// 0 (most important) .. 256; kept for backends that must drop voices.
    int priority() const { return m_priority; }
    void setPriority(int value);
    /// 3D spread angle in degrees, 0..360.
    float spread() const { return m_spread; }
    void setSpread(float degrees);
    /// Name of the mix group the client routes the sound to (empty: master).
    const std::string& outputGroup() const { return m_outputGroup; }
    void setOutputGroup(std::string group) { m_outputGroup = std::move(group); }
    /// Keeps playing while the listener is paused (menus).
    bool ignoreListenerPause() const { return m_ignoreListenerPause; }
    void setIgnoreListenerPause(bool value) { m_ignoreListenerPause = value; }
    /// Not scaled by the master volume.
    bool ignoreListenerVolume() const { return m_ignoreListenerVolume; }
    void setIgnoreListenerVolume(bool value) { m_ignoreListenerVolume = value; }

    /// Plays the clip from the start (restarting it when already playing). A disabled source (or one on an
    /// inactive object) refuses with a warning, as do PlayDelayed and PlayOneShot.
    void Play();
    /// Plays the clip after `seconds`; isPlaying is true while waiting.
    void PlayDelayed(float seconds);
    /// Plays another clip once over whatever is playing, at volume x volumeScale.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
    /// Stops the clip and every one-shot; time goes back to 0.
    void Stop();
    /// Holds the clip and one-shots where they are.
    void Pause();
    void UnPause();
    /// True while the clip (or a one-shot, or a delayed start) plays and the source is not paused.
    bool isPlaying() const;
    bool isPaused() const { return m_paused; }
    /// One-shots still sounding.
    int oneShotCount() const { return static_cast<int>(m_oneShots.size()); }
    /// Position in the clip in seconds; setting it seeks (clamped to the clip).
    float time() const { return m_time; }
    void setTime(float seconds);
    int timeSamples() const;
    void setTimeSamples(int samples);

    /// Plays a clip once at a world position on a temporary object, which destroys itself when the clip
    /// ends. Returns the temporary source (null when clip is null).
    static AudioSource* PlayClipAtPoint(std::shared_ptr<AudioClip> clip, const Vector3& position, float volume = 1.0f);

    /// The main voice in the backend (0 when none is sounding).
    VoiceId voice() const { return m_voice; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        float volumeScale = 1.0f;
        float time = 0.0f;
        VoiceId voice = 0;
        bool started = false;
    };
    /// The system's per-frame step: start pending voices, advance clocks, end finished clips, send mixes.
    void Tick(AudioSystem& system, float deltaTime, bool suspended);
    VoiceMix Mix(const AudioSystem& system, float volumeScale) const;
    bool CanPlay() const;
    void StopVoices();

    std::shared_ptr<AudioClip> m_clip;
    float m_volume = 1.0f;
    float m_pitch = 1.0f;
    bool m_loop = false;
    bool m_mute = false;
    bool m_playOnAwake = true;
    float m_spatialBlend = 0.0f;
    float m_minDistance = 1.0f;
    float m_maxDistance = 500.0f;
    AudioRolloffMode m_rolloff = AudioRolloffMode::Logarithmic;
    int m_priority = 128;
    float m_spread = 0.0f;
    std::string m_outputGroup;
    bool m_ignoreListenerPause = false;
    bool m_ignoreListenerVolume = false;

    bool m_playing = false;  // the main clip is on (possibly waiting for its delay)
    bool m_paused = false;
    bool m_started = false;  // the main voice was started in the backend
    float m_delay = 0.0f;    // seconds until a delayed Play starts
    float m_time = 0.0f;
    VoiceId m_voice = 0;
    std::vector<OneShot> m_oneShots;
    bool m_destroyWhenDone = false;
};

}  // namespace engine

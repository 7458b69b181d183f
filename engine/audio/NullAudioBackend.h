#pragma once
#include <map>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

/// A backend that plays nothing and records everything: the headless default and the tests' window into
/// what would be heard.
class NullAudioBackend final : public AudioBackend {
public:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        float startTime = 0.0f;
        bool loop = false;
        VoiceMix mix;
        int updates = 0;
    };

    void StartVoice(VoiceId id, std::shared_ptr<const AudioClip> clip, float time, bool loop,
                    const VoiceMix& mix) override;
    void UpdateVoice(VoiceId id, const VoiceMix& mix) override;
    void StopVoice(VoiceId id) override;

    /// Voices started and not yet stopped.
    const std::map<VoiceId, Voice>& voices() const { return m_voices; }
    int activeVoiceCount() const { return static_cast<int>(m_voices.size()); }
    /// Playing voices of the clip with this name.
    int CountVoices(const std::string& clipName) const;
    /// A playing voice, or null.
    const Voice* FindVoice(VoiceId id) const;
    /// The first playing voice of the named clip, or null.
    const Voice* FindVoice(const std::string& clipName) const;
    int startedCount() const { return m_started; }
    int stoppedCount() const { return m_stopped; }

private:
    std::map<VoiceId, Voice> m_voices;
    int m_started = 0;
    int m_stopped = 0;
};

}  // namespace engine

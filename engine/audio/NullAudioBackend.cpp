/*
 * Keeps a table of voices by id in place of real playback: a start fills an entry, an update
 * changes its mix, a stop erases it, and the lookups read what remains.
 */
#include "engine/audio/NullAudioBackend.h"

#include "engine/audio/AudioClip.h"

namespace engine {

void NullAudioBackend::StartVoice(VoiceId id, std::shared_ptr<const AudioClip> clip, float time, bool loop,
                                  const VoiceMix& mix) {
    // Reusing an id replaces the old voice and resets its update count, yet adds a start without a
    // stop.
    m_voices[id] = Voice{std::move(clip), time, loop, mix, 0};
    ++m_started;
}

void NullAudioBackend::UpdateVoice(VoiceId id, const VoiceMix& mix) {
    // Uses find because m_voices[id] would create an entry for a stopped voice.
    auto it = m_voices.find(id);
    if (it == m_voices.end()) return;
    it->second.mix = mix;
    ++it->second.updates;
}

void NullAudioBackend::StopVoice(VoiceId id) {
    if (m_voices.erase(id)) ++m_stopped;
}

int NullAudioBackend::CountVoices(const std::string& clipName) const {
    int count = 0;
    for (const auto& [id, voice] : m_voices)
        if (voice.clip && voice.clip->name() == clipName) ++count;
    return count;
}

const NullAudioBackend::Voice* NullAudioBackend::FindVoice(VoiceId id) const {
    auto it = m_voices.find(id);
    return it == m_voices.end() ? nullptr : &it->second;
}

// Scans in id order, so among equal names the lowest id wins.
const NullAudioBackend::Voice* NullAudioBackend::FindVoice(const std::string& clipName) const {
    for (const auto& [id, voice] : m_voices)
        if (voice.clip && voice.clip->name() == clipName) return &voice;
    return nullptr;
}

}  // namespace engine

/*
 * Keeps the enabled sources and listeners of one world and, in the Render phase, runs Tick on each
 * live source, which in turn takes the backend, master volume, listener and voice ids from here.
 * Components join and leave through Add and Remove. The lists hold plain pointers, so a component
 * must be removed before it is destroyed.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/audio/AudioListener.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Debug.h"
#include "engine/math/Mathf.h"
#include "engine/time/TimeState.h"

namespace engine {

AudioSystem::AudioSystem(World& world) : m_world(world), m_backend(std::make_shared<NullAudioBackend>()) {}

void AudioSystem::SetBackend(std::shared_ptr<AudioBackend> backend) {
    // Must come before the swap, because StopVoices reaches the voices through the backend still
    // installed.
    for (AudioSource* source : m_sources) source->StopVoices();  // they restart in the new backend next frame
    m_backend = backend ? std::move(backend) : std::make_shared<NullAudioBackend>();
}

void AudioSystem::setVolume(float value) { m_volume = Mathf::Clamp01(value); }

float AudioSystem::Attenuation(AudioRolloffMode mode, float minDistance, float maxDistance, float distance) {
    if (distance <= minDistance) return 1.0f;
    if (mode == AudioRolloffMode::Linear) {
        // Testing maxDistance <= minDistance also keeps the divisor below above zero. With a range
        // of 1 to 11 m, a distance of 6 gives 0.5.
        if (distance >= maxDistance || maxDistance <= minDistance) return 0.0f;
        return 1.0f - (distance - minDistance) / (maxDistance - minDistance);
    }
    // With distances 1 and 500, a source at 4 m gets 0.25, and one at 600 m stays at 1/500.
    return minDistance / std::min(distance, std::max(maxDistance, minDistance));
}

void AudioSystem::Add(AudioSource& source) {
    if (std::find(m_sources.begin(), m_sources.end(), &source) == m_sources.end()) m_sources.push_back(&source);
}
void AudioSystem::Remove(AudioSource& source) {
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), &source), m_sources.end());
}

void AudioSystem::Add(AudioListener& listener) {
    if (std::find(m_listeners.begin(), m_listeners.end(), &listener) != m_listeners.end()) return;
    m_listeners.push_back(&listener);
    // Comparing with exactly 2 warns as the second listener joins and stays quiet for a third.
    if (m_listeners.size() == 2)
        Debug::LogWarning("There are 2 audio listeners in the world; sounds are heard from the first one.");
}
void AudioSystem::Remove(AudioListener& listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), &listener), m_listeners.end());
}

void AudioSystem::OnPhase(FramePhase phase, float) {
    if (phase != FramePhase::Render) return;
    const float dt = m_world.time().unscaledDeltaTime;
    // A finished temporary source destroys its object; walk a copy in case hooks edit the list.
    m_scratch.assign(m_sources.begin(), m_sources.end());
    // Each source is resolved and checked right before its Tick, since an earlier one may have
    // ended or disabled it. Sources added during the walk wait for the next frame.
    for (const Ref<AudioSource>& ref : m_scratch)
        if (AudioSource* source = ref.get(); source && source->isLive())
            source->Tick(*this, dt, m_paused && !source->ignoreListenerPause());
    m_scratch.clear();
}

}  // namespace engine

/*
 * Plays one looping music track and looks up records in the sound bank. PlayBackground and
 * StopBackground each replace the running fade coroutine, which then moves the source's volume a
 * little every frame. They also set m_stopped, which decides whether a new volume setting reaches
 * the source at once.
 */
#include "game/audio/AudioController.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/audio/AudioSource.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/audio/AudioBank.h"
#include "game/core/SceneInstance.h"
#include "game/network/PropertiesKeys.h"

namespace game {

hv_AudioController* hv_AudioController::Instance() { return SceneInstance<hv_AudioController>(); }

void hv_AudioController::OnEnable() {
    // The field's current value is the fallback when no volume is stored.
    MaxBackgroundVolume = engine::PlayerPrefs::GetFloat(PropertiesKeys::BackgroundVolume, MaxBackgroundVolume);
}

void hv_AudioController::PlayBackground() {
    if (!BackgroundClip) return;
    engine::AudioSource* source = backgroundSource.get();
    if (!source) {
        source = &gameObject().AddComponent<engine::AudioSource>();
        backgroundSource = source;
    }
    source->setClip(BackgroundClip);
    source->setVolume(0.0f);
    source->setPlayOnAwake(false);
    source->setLoop(true);
    // Two fades running together would pull the volume in opposite directions, so the old one ends
    // first.
    StopFade();
    m_stopped = false;
    m_fade = StartCoroutine(FadeUp());
}

void hv_AudioController::StopBackground() {
    if (!backgroundSource) return;
    StopFade();
    m_stopped = true;
    m_fade = StartCoroutine(FadeDown());
}

void hv_AudioController::setBackgroundVolume(float volume) {
    MaxBackgroundVolume = volume;
    // During a fade up this jumps straight to the target, and FadeUp then ends at its next check.
    if (engine::AudioSource* source = backgroundSource.get(); source && !m_stopped) source->setVolume(volume);
}

void hv_AudioController::StopFade() {
    if (m_fade) StopCoroutine(m_fade);
    m_fade = {};
}

// At 0.01 per second, reaching a target of 0.3 takes about 30 seconds.
engine::Routine hv_AudioController::FadeUp() {
    if (engine::AudioSource* source = backgroundSource.get()) source->Play();
    while (true) {
        co_await engine::WaitForEndOfFrame();
        // Fetched again after every wait, because the source may be destroyed while the coroutine
        // is suspended.
        engine::AudioSource* source = backgroundSource.get();
        if (!source || source->volume() >= MaxBackgroundVolume) break;
        source->setVolume(
                std::min(source->volume() + engine::Time::deltaTime() * FadeUpPerSecond, MaxBackgroundVolume));
    }
}

// At 0.5 per second, music at 0.3 is silent after about 0.6 seconds.
engine::Routine hv_AudioController::FadeDown() {
    while (true) {
        co_await engine::WaitForEndOfFrame();
        engine::AudioSource* source = backgroundSource.get();
        if (!source || source->volume() <= 0.0f) break;
        source->setVolume(std::max(source->volume() - engine::Time::deltaTime() * FadeDownPerSecond, 0.0f));
    }
}

// The result points into the bank's vector, so it must not be kept across changes to the bank.
const AudioInfo* hv_AudioController::GetAudioInfo(std::string_view name) const {
    if (!AudioBank) return nullptr;
    auto it = std::find_if(AudioBank->AudioBank.begin(), AudioBank->AudioBank.end(),
                           [name](const AudioInfo& info) { return info.Name == name; });
    return it == AudioBank->AudioBank.end() ? nullptr : &*it;
}

const AudioInfo* hv_AudioController::GetAudioInfo(int indexID) const {
    if (!AudioBank || indexID < 0 || indexID >= static_cast<int>(AudioBank->AudioBank.size())) return nullptr;
    return &AudioBank->AudioBank[static_cast<size_t>(indexID)];
}

}  // namespace game

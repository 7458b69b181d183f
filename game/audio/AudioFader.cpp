/*
 * Runs the fade as one coroutine, which enabling the object restarts: it mutes the source, waits,
 * starts playback and then sets the volume from the curve once per frame.
 */
#include "game/audio/AudioFader.h"

#include "engine/Engine.h"
#include "engine/audio/AudioSource.h"

namespace game {

void hv_AudioFader::Awake() {
    if (!ASource) ASource = GetComponent<engine::AudioSource>();
}

void hv_AudioFader::OnEnable() {
    if (!FadeInOnStart) return;
    if (m_fade) StopCoroutine(m_fade);
    m_fade = StartCoroutine(FadeIn());
}

engine::Routine hv_AudioFader::FadeIn() {
    if (engine::AudioSource* source = ASource.get()) source->setVolume(0.0f);
    if (Delay > 0.0f) co_await engine::WaitForSeconds(Delay);
    if (engine::AudioSource* source = ASource.get()) source->Play();
    float t = 0.0f;
    while (t < 1.0f) {
        // A fade of no length ends at once rather than dividing by zero.
        t += FadeDutation > 0.0f ? engine::Time::deltaTime() / FadeDutation : 1.0f;
        // Fetched again after each wait, because the source may be destroyed while the coroutine
        // is suspended; the fade then ends.
        engine::AudioSource* source = ASource.get();
        if (!source) co_return;
        source->setVolume(engine::Mathf::Clamp(FadeInCurve.Evaluate(t), 0.0f, TargetVolume));
        co_await engine::NextFrame();
    }
}

}  // namespace game

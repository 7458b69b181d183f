#pragma once
#include "engine/core/Ref.h"
#include "engine/math/AnimationCurve.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class AudioSource;
}

namespace game {

/// Fades the sound emitter next to it in whenever it is enabled: silent for `Delay` seconds, then rising along
/// `FadeInCurve` over `FadeDutation` seconds, never above `TargetVolume`.
class hv_AudioFader : public engine::Behaviour {
public:
    float TargetVolume = 1.0f;
    float Delay = 0.0f;  // s
    bool FadeInOnStart = true;
    float FadeDutation = 1.0f;  // s
    engine::AnimationCurve FadeInCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    engine::Ref<engine::AudioSource> ASource;

    engine::Routine FadeIn();

protected:
    void Awake() override;
    void OnEnable() override;

private:
    engine::RoutineHandle m_fade;
};

}  // namespace game

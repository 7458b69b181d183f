/*
 * Steps the registered animators and then the legacy clip players when the PreLateUpdate phase
 * runs. Components enter and leave through Add and Remove, while OnPhase walks a copy made of
 * Refs, so callbacks may change the lists in the middle of a walk.
 */
#include "engine/animation/AnimationSystem.h"

#include "engine/core/PointerList.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/animation/LegacyAnimation.h"
#include "engine/time/TimeState.h"

namespace engine {

void AnimationSystem::Add(Animator& animator) { AddUniquePointer(m_animators, &animator); }
void AnimationSystem::Remove(Animator& animator) { ErasePointer(m_animators, &animator); }
void AnimationSystem::Add(Animation& animation) { AddUniquePointer(m_animations, &animation); }
void AnimationSystem::Remove(Animation& animation) { ErasePointer(m_animations, &animation); }

void AnimationSystem::OnPhase(FramePhase phase, float deltaTime) {
    if (phase != FramePhase::PreLateUpdate) return;
    const float unscaled = m_world.time().unscaledDeltaTime;
    // Event receivers may enable, disable or destroy animators: walk copies and skip the ones gone.
    m_animatorScratch.assign(m_animators.begin(), m_animators.end());
    for (const Ref<Animator>& ref : m_animatorScratch)
        if (Animator* animator = ref.get(); animator && animator->isLive() && animator->enabled())
            animator->Evaluate(animator->updateMode() == AnimatorUpdateMode::UnscaledTime ? unscaled : deltaTime);
    // Emptied so no Refs are held until the next frame; the vector keeps its capacity for the next
    // copy.
    m_animatorScratch.clear();

    // Copied only now, so animations added or removed by the animators' callbacks above already
    // count.
    m_animationScratch.assign(m_animations.begin(), m_animations.end());
    for (const Ref<Animation>& ref : m_animationScratch)
        if (Animation* animation = ref.get(); animation && animation->isLive() && animation->enabled())
            animation->Advance(deltaTime);
    m_animationScratch.clear();
}

}  // namespace engine

#include "engine/animation/AnimationSystem.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/animation/LegacyAnimation.h"
#include "engine/time/TimeState.h"

namespace engine {

namespace {
template <class T>
void AddUnique(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
template <class T>
void Erase(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
} // namespace

void AnimationSystem::Add(Animator& animator) { AddUnique(m_animators, &animator); }
void AnimationSystem::Remove(Animator& animator) { Erase(m_animators, &animator); }
void AnimationSystem::Add(Animation& animation) { AddUnique(m_animations, &animation); }
void AnimationSystem::Remove(Animation& animation) { Erase(m_animations, &animation); }

void AnimationSystem::OnPhase(FramePhase phase, float deltaTime) {
    if (phase != FramePhase::PreLateUpdate) return;
    const float unscaled = m_world.time().unscaledDeltaTime;
    // Event receivers may enable, disable or destroy animators: walk copies and skip the ones gone.
    m_animatorScratch.assign(m_animators.begin(), m_animators.end());
    for (const Ref<Animator>& ref : m_animatorScratch)
        if (Animator* animator = ref.get(); animator && animator->isLive() && animator->enabled())
            animator->Evaluate(animator->updateMode() == AnimatorUpdateMode::UnscaledTime ? unscaled : deltaTime);
    m_animatorScratch.clear();

    m_animationScratch.assign(m_animations.begin(), m_animations.end());
    for (const Ref<Animation>& ref : m_animationScratch)
        if (Animation* animation = ref.get(); animation && animation->isLive() && animation->enabled())
            animation->Advance(deltaTime);
    m_animationScratch.clear();
}

} // namespace engine

#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/World.h"

namespace engine {

class Animator;
class Animation;

/// Advances every enabled Animator (state machine, rig pose, IK) and Animation (clip player) of the world
/// at the PreLateUpdate phase, after the navigation agents moved their objects and before LateUpdate, so
/// bones and the hit boxes on them are in place for LateUpdate, the network send and the next frame's ray
/// casts. Animators run in the order they were enabled.
class AnimationSystem final : public WorldSystem {
public:
    explicit AnimationSystem(World& world) : m_world(world) {}
    /// After the navigation system (order 100) in the same phase, so animators see this frame's agent moves.
    int order() const override { return 200; }
    void OnPhase(FramePhase phase, float deltaTime) override;

    const std::vector<Animator*>& animators() const { return m_animators; }
    const std::vector<Animation*>& animations() const { return m_animations; }

    void Add(Animator& animator);
    void Remove(Animator& animator);
    void Add(Animation& animation);
    void Remove(Animation& animation);

private:
    World& m_world;
    std::vector<Animator*> m_animators;
    std::vector<Animation*> m_animations;
    std::vector<Ref<Animator>> m_animatorScratch;
    std::vector<Ref<Animation>> m_animationScratch;
};

}  // namespace engine

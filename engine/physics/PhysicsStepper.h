#pragma once
// Internal to engine/physics: one simulation step.
#include <cstdint>

namespace engine {

struct PhysicsScene;

/// Advances the simulation: pending MovePosition/MoveRotation, sync to the Transforms, drag, the Bullet
/// step, angular speed caps, poses written back to the Transforms, then the step's messages.
class PhysicsStepper {
public:
    explicit PhysicsStepper(PhysicsScene& scene) : m_scene(scene) {}

    void Step(float deltaTime);
    int64_t steps() const { return m_steps; }

private:
    void PrepareBodies(float deltaTime);
    void CapAngularSpeeds();
    void WriteBack();

    PhysicsScene& m_scene;
    int64_t m_steps = 0;
};

}  // namespace engine

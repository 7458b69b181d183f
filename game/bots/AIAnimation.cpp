/*
 * Feeds the animator once per update and hands the body over to physics on death. ControllerInfo
 * turns the agent's velocity and heading into smoothed values, and Animate then writes them out,
 * so their order matters. Awake holds the ragdoll bodies kinematic until Ragdolled frees them,
 * which happens once and also silences later hit reactions.
 */
#include "game/bots/AIAnimation.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/animation/Animator.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Rigidbody.h"
#include "game/bots/AIHitBox.h"
#include "game/bots/AIShooterAgent.h"

namespace game {

namespace {

float Heading(const engine::Transform& t) { return t.rotation().eulerAngles().y; }

}  // namespace

void hv_AIAnimation::Awake() {
    hv_ManagedBehaviour::Awake();
    if (engine::Animator* anim = gameObject().GetComponentInChildren<engine::Animator>(true)) m_animator = *anim;
    if (hv_AIShooterAgent* agent = transform().root().gameObject().GetComponent<hv_AIShooterAgent>()) AI = *agent;
    SetKinecmatic();
}

void hv_AIAnimation::OnUpdate() {
    ControllerInfo();
    Animate();
}

void hv_AIAnimation::ControllerInfo() {
    const float dt = engine::Time::deltaTime();
    const hv_AIShooterAgent* agent = AI.get();
    velocity = agent ? agent->vel : engine::Vector3::zero();
    localVelocity = transform().InverseTransformDirection(velocity);
    localVelocity.y = 0.0f;
    // Closes 10 * dt of the gap to the target per update: at 0.02 s a fifth, so from 0 towards 5
    // the value goes to 1 and then 1.8.
    vertical = engine::Mathf::Lerp(vertical, localVelocity.z, 10.0f * dt);
    horizontal = engine::Mathf::Lerp(horizontal, localVelocity.x, 10.0f * dt);
    const bool sample = !parent;
    parent = !parent;
    // The heading is stored on every second update. That update compares it with itself and gets
    // 0; the next gets the degrees turned since, across the wrap too: from 350 to 10 is 20.
    if (sample) lastYRotation = Heading(transform());
    turnSpeed = engine::Mathf::DeltaAngle(lastYRotation, Heading(transform()));
    TurnLerp = engine::Mathf::Lerp(TurnLerp, turnSpeed, 7.0f * dt);
    movementSpeed = velocity.magnitude();
}

void hv_AIAnimation::Animate() {
    engine::Animator* anim = m_animator.get();
    if (!anim) return;
    anim->SetFloat("Vertical", vertical);
    anim->SetFloat("Horizontal", horizontal);
    anim->SetFloat("Speed", movementSpeed);
    anim->SetFloat("Turn", TurnLerp);
    anim->SetBool("isGround", true);
}

void hv_AIAnimation::OnGetHit() {
    engine::Animator* anim = m_animator.get();
    if (!anim || ragdolled) return;
    // The integer range excludes its upper end, so this picks 0 or 1; time 0 restarts a reaction
    // that is still playing.
    anim->Play(engine::Random::Range(0, 2) == 0 ? "Left Hit" : "Right Hit", 2, 0.0f);
}

void hv_AIAnimation::Ragdolled(const engine::Vector3& from) {
    if (ragdolled) return;
    ragdolled = true;
    // Switched off before the bodies are freed, as it would otherwise go on posing the bones
    // against the physics.
    if (engine::Animator* anim = m_animator.get()) anim->setEnabled(false);
    const size_t n = std::min(mRigidBody.size(), HitBoxes.size());
    for (size_t i = 0; i < n; ++i)
        if (engine::Rigidbody* body = mRigidBody[i].get()) {
            body->setIsKinematic(false);
            body->setDetectCollisions(true);
            Push(*body, from);
        }
    if (n > 0) return;
    // A body without ragdoll parts falls as a whole: its root, capsule and head together.
    engine::GameObject& root = transform().root().gameObject();
    if (engine::NavMeshAgent* nav = root.GetComponent<engine::NavMeshAgent>()) nav->setEnabled(false);
    engine::Rigidbody* body = root.GetComponent<engine::Rigidbody>();
    if (!body) body = &root.AddComponent<engine::Rigidbody>();
    body->setMass(70.0f);
    body->setIsKinematic(false);
    Push(*body, from);
    body->AddRelativeTorque(engine::Vector3(RagdollPush * 40.0f, 0.0f, 0.0f), engine::ForceMode::Impulse);
}

void hv_AIAnimation::Push(engine::Rigidbody& body, const engine::Vector3& from) const {
    engine::Vector3 away = body.transform().position() - from;
    // A hit from above pushes the body sideways, never into the ground.
    away.y = std::max(away.y, 0.0f);
    // With no distance left there is no direction to normalize, and the body keeps its velocity.
    if (away.sqrMagnitude() > 0.0f) body.setVelocity(away.normalized() * RagdollPush);
}

void hv_AIAnimation::SetKinecmatic() {
    const size_t n = std::min(mRigidBody.size(), HitBoxes.size());
    for (size_t i = 0; i < n; ++i)
        if (engine::Rigidbody* body = mRigidBody[i].get()) body->setIsKinematic(true);
}

}  // namespace game

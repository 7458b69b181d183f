#pragma once
#include <optional>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Component.h"

namespace engine {

struct BodyRecord;

/// Puts an object under the simulation. Dynamic bodies move by forces and contacts and write their pose
/// back to the Transform after every step (in hierarchy order); kinematic bodies follow their Transform
/// (or MovePosition/MoveRotation) and push dynamic ones. The body's shape is every Collider on its object
/// and on descendants that have no nearer Rigidbody (triggers and meshes excepted: they only follow).
/// Angular quantities are radians per second (velocity) and newton metres (torque), world axes.
class Rigidbody final : public Component {
public:
    float mass() const { return m_mass; }
    /// kg, above 0.
    void setMass(float value);
    /// Linear damping per second: each step the velocity is divided by (1 + drag * dt).
    float drag() const { return m_drag; }
    void setDrag(float value);
    float angularDrag() const { return m_angularDrag; }
    void setAngularDrag(float value);
    bool useGravity() const { return m_useGravity; }
    void setUseGravity(bool value);
    bool isKinematic() const { return m_isKinematic; }
    void setIsKinematic(bool value);
    /// When false the body collides with nothing (queries still see its colliders).
    bool detectCollisions() const { return m_detectCollisions; }
    void setDetectCollisions(bool value);
    RigidbodyConstraints constraints() const { return m_constraints; }
    void setConstraints(RigidbodyConstraints value);
    /// Cap on the angular speed (rad/s).
    float maxAngularVelocity() const;
    void setMaxAngularVelocity(float value);

    /// World linear velocity (m/s).
    Vector3 velocity() const;
    void setVelocity(const Vector3& value);
    /// World angular velocity (rad/s, about the vector's axis, positive as Quaternion::AngleAxis turns).
    Vector3 angularVelocity() const;
    void setAngularVelocity(const Vector3& value);

    /// Centre of mass in the object's local space; computed from the colliders unless set.
    Vector3 centerOfMass() const;
    void setCenterOfMass(const Vector3& value);
    void ResetCenterOfMass();
    Vector3 worldCenterOfMass() const;

    /// The body's pose (the object's pose while the body is not simulated).
    Vector3 position() const;
    Quaternion rotation() const;
    /// Teleports the body and its Transform now.
    void setPosition(const Vector3& value);
    void setRotation(const Quaternion& value);
    /// Moves to the pose at the next simulation step (kinematic bodies sweep there and push others).
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    /// Force in the object's local axes.
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    /// Force applied at a world point (adds the matching torque).
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    /// Torque in the object's local axes.
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    /// Pushes away from `position`, full strength at the centre fading linearly to nothing at `radius`
    /// (radius 0: no fall-off); upwardsModifier lowers the apparent centre to lift the body. Applied at the
    /// centre of mass.
    void AddExplosionForce(float force, const Vector3& position, float radius, float upwardsModifier = 0.0f,
                           ForceMode mode = ForceMode::Force);
    /// Velocity of a world point of the body (m/s).
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;
    /// True while the body is part of its world's simulation.
    bool isSimulated() const { return m_record != nullptr; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class BodyRegistry;
    friend class PhysicsStepper;
    BodyRecord* m_record = nullptr;
    float m_mass = 1.0f;
    float m_drag = 0.0f;
    float m_angularDrag = 0.05f;
    bool m_useGravity = true;
    bool m_isKinematic = false;
    bool m_detectCollisions = true;
    RigidbodyConstraints m_constraints = RigidbodyConstraints::None;
    float m_maxAngularVelocity = -1.0f;  // < 0: the world's default
    // Values kept while the body is not simulated; handed to it when it enters the simulation.
    Vector3 m_velocity;
    Vector3 m_angularVelocity;
    std::optional<Vector3> m_centerOfMass;
    std::optional<Vector3> m_pendingPosition;
    std::optional<Quaternion> m_pendingRotation;
};

}  // namespace engine

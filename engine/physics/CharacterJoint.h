#pragma once
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {

class Rigidbody;
struct JointRecord;

/// A ball joint with twist and swing limits between the Rigidbody on this object and `connectedBody`
/// (null: a fixed point in the world), as used to chain the bones of a ragdoll. Angles in degrees.
/// Twist turns about `axis`; swing 1 about `swingAxis`; swing 2 about their cross product. The joint is
/// made when both bodies are simulated, with the connected anchor taken from the poses at that time. When the
/// connected body is destroyed the joint stops constraining (it does not pin the body to the world).
class CharacterJoint final : public Component {
public:
    Rigidbody* connectedBody() const { return m_connectedBody.get(); }
    void setConnectedBody(Rigidbody* body);
    /// Joint position in this object's local space.
    const Vector3& anchor() const { return m_anchor; }
    void setAnchor(const Vector3& value);
    /// Twist axis in this object's local space.
    const Vector3& axis() const { return m_axis; }
    void setAxis(const Vector3& value);
    const Vector3& swingAxis() const { return m_swingAxis; }
    void setSwingAxis(const Vector3& value);
    float lowTwistLimit() const { return m_lowTwistLimit; }
    float highTwistLimit() const { return m_highTwistLimit; }
    /// Twist range (degrees, -177..177, low <= high).
    void setTwistLimits(float low, float high);
    float swing1Limit() const { return m_swing1Limit; }
    float swing2Limit() const { return m_swing2Limit; }
    /// Swing limits (degrees, 0..177; swing 1 is held below 89 by the solver's angle order).
    void setSwingLimits(float swing1, float swing2);
    /// Whether the two connected bodies collide with each other (default false).
    bool enableCollision() const { return m_enableCollision; }
    void setEnableCollision(bool value);
    /// True while the joint constrains its bodies in the simulation.
    bool isSimulated() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class BodyRegistry;
    void Changed();
    JointRecord* m_record = nullptr;
    Ref<Rigidbody> m_connectedBody;
    bool m_hasConnectedBody = false;  // a body was set: once it is destroyed the joint holds nothing
    Vector3 m_anchor;
    Vector3 m_axis = Vector3::right();
    Vector3 m_swingAxis = Vector3::up();
    float m_lowTwistLimit = -20.0f;
    float m_highTwistLimit = 70.0f;
    float m_swing1Limit = 40.0f;
    float m_swing2Limit = 40.0f;
    bool m_enableCollision = false;
};

}  // namespace engine

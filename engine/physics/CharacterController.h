#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// A capsule moved by code, not by forces: Move sweeps it through the world and slides it along what it
/// touches. It climbs steps up to stepOffset, walks slopes up to slopeLimit, snaps down to the ground while
/// walking (so it stays grounded down slopes and stairs), and stops at steeper slopes and walls. Triggers
/// never block it but it enters them. Other objects' queries hit the capsule; its own moves ignore it.
/// The capsule is always upright: `height` (caps included) along world up, centred on TransformPoint(center).
class CharacterController final : public Collider {
public:
    CharacterController() : Collider(true) {}

    /// Moves by `motion` (m, world). Returns the sides that touched something. No move while disabled or
    /// inactive, or when the motion is shorter than minMoveDistance.
    CollisionFlags Move(const Vector3& motion);
    /// Moves at `speed` (m/s, world; y ignored) for this frame's deltaTime with gravity added while airborne.
    /// Returns isGrounded().
    bool SimpleMove(const Vector3& speed);

    /// True when the last Move ended on walkable ground (Below).
    bool isGrounded() const { return m_grounded; }
    /// Actual displacement of the last Move divided by the deltaTime it ran in (m/s); kept while disabled.
    const Vector3& velocity() const { return m_velocity; }
    CollisionFlags collisionFlags() const { return m_flags; }

    float radius() const { return m_radius; }
    void setRadius(float value);
    float height() const { return m_height; }
    void setHeight(float value);
    /// Steepest walkable slope (degrees, 0..90).
    float slopeLimit() const { return m_slopeLimit; }
    void setSlopeLimit(float degrees);
    /// Highest step climbed without jumping (m).
    float stepOffset() const { return m_stepOffset; }
    void setStepOffset(float value);
    /// Gap kept between the capsule and what it touches (m).
    float skinWidth() const { return m_skinWidth; }
    void setSkinWidth(float value);
    /// Motions shorter than this (m) are ignored.
    float minMoveDistance() const { return m_minMoveDistance; }
    void setMinMoveDistance(float value);
    /// When false other bodies, controllers and queries pass through the capsule (its own moves still
    /// collide and it still enters triggers).
    bool detectCollisions() const { return m_detectCollisions; }
    void setDetectCollisions(bool value);

    ShapeKind shapeKind() const override { return ShapeKind::Capsule; }
    ShapeGeometry geometry() const override;

private:
    float ScaledRadius() const;
    float ScaledHeight() const;

    float m_radius = 0.5f;
    float m_height = 2.0f;
    float m_slopeLimit = 45.0f;
    float m_stepOffset = 0.3f;
    float m_skinWidth = 0.08f;
    float m_minMoveDistance = 0.001f;
    bool m_detectCollisions = true;
    bool m_grounded = false;
    CollisionFlags m_flags = CollisionFlags::None;
    Vector3 m_velocity;
    float m_fallSpeed = 0.0f;  // SimpleMove's vertical speed (m/s)
};

}  // namespace engine

/*
 * Moves a capsule through the world by sweeping it, without forces. Move syncs the physics
 * registry, pushes the capsule out of overlaps, lets a short-lived Mover work out the new centre
 * and then writes the result to the transform, the physics world and the cached flags, ground
 * state and velocity. The Mover only changes a local centre and collects touches on the way;
 * behaviours hear of those touches last, once the capsule is in place. The ground state left by
 * one Move steers the next, since stepping up and snapping down need a grounded start. SimpleMove
 * adds a fall speed on top of Move.
 */
#include "engine/physics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/QueryEngine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace engine {

namespace {

// Upper bounds on the work of one move. A corner that keeps deflecting the capsule uses up the
// slide rounds, and whatever motion is left then is dropped.
constexpr int SlideIterations = 5;
constexpr int DepenetrationIterations = 4;

// One sweep hit, kept until the move is over. `direction` and `length` describe the motion that
// pass asked for, not the distance the capsule covered.
struct Touch {
    Ref<Collider> collider;
    Vector3 point;
    Vector3 normal;
    Vector3 direction;
    float length = 0.0f;
};

// One Move: an up pass (the rising part of the motion plus the step lift), a sideways sweep-and-slide,
// and a down pass (the falling part, the lift taken back, and a short snap onto the ground while walking).
class Mover {
public:
    // Sizes are read once here, so a Mover is valid for a single move. With radius 0.5 and height
    // 2 at scale 1, halfSegment is 0.5 and the lowest point lies 1.0 below the centre.
    Mover(PhysicsWorld& physics, const CharacterController& controller) : m_physics(physics), m_controller(controller) {
        const ShapeGeometry shape = controller.geometry();
        const float radius = shape.radius;
        m_bottomOffset = shape.halfSegment + shape.radius;
        // The skin is held to half the radius, so a thin capsule does not keep a gap out of
        // proportion to its size; the inner max keeps the range valid for tiny radii.
        m_skin = Mathf::Clamp(controller.skinWidth(), 0.001f, std::max(0.001f, 0.5f * radius));
        // A slope is compared through the y of its normal: a 45 degree limit gives cos 45 =
        // 0.7071, less 0.0001 so that a slope exactly at the limit still passes in spite of
        // rounding.
        m_minSlopeNormalY = std::cos(Mathf::Clamp(controller.slopeLimit(), 0.0f, 90.0f) * Mathf::Deg2Rad) - 1e-4f;
    }

    // In sweep order. A collider hit by several sweeps is listed once for each of them, and so is
    // reported as often.
    std::vector<Touch> touches;

    // Leaving one collider can push the capsule into another, so the overlap is queried again
    // after each push. The extra millimetre keeps the next query from finding the same surface
    // again. If the rounds run out, the move starts from wherever the last push ended.
    void Depenetrate(Vector3& center) {
        for (int i = 0; i < DepenetrationIterations; ++i) {
            const QueryEngine::Penetration p = m_physics.queries().ControllerPenetration(m_controller, center);
            if (!p.found) return;
            center += p.direction * (p.depth + 0.001f);
        }
    }

    // Runs the passes once with the step lift and, if that ended badly, again from the same start
    // without it. `center` and `touches` then hold the result of one attempt only, never a mix.
    CollisionFlags Run(Vector3& center, const Vector3& motion) {
        const Vector3 horizontal{motion.x, 0.0f, motion.z};
        const bool sideways = horizontal.sqrMagnitude() > 1e-12f;
        // No lift while airborne, standing still or moving up, so a jump is not raised further by
        // the step offset.
        const float lift =
                (m_controller.isGrounded() && sideways && motion.y <= 0.0f) ? m_controller.stepOffset() : 0.0f;
        const Vector3 begin = center;
        const size_t touched = touches.size();
        // Measured from the feet before the lift. Feet at y = 0 with a step offset of 0.3 and a
        // skin of 0.08 give 0.381, so edges above that do not count as steps.
        m_climbLimit = begin.y - m_bottomOffset + m_controller.stepOffset() + m_skin + 1e-3f;
        bool steep = false;
        bool blocked = false;
        CollisionFlags flags = Passes(center, motion, lift, steep, blocked);
        if (lift > 0.0f && (steep || blocked)) {
            // The lift may have carried the capsule onto a slope too steep to stand on, or into something a
            // lower capsule passes under: try without it and keep the better of the two.
            const Vector3 lifted = center;
            const CollisionFlags liftedFlags = flags;
            // The first attempt's touches are set aside because the second must start with the
            // same list as the first did.
            std::vector<Touch> liftedTouches(touches.begin() + static_cast<std::ptrdiff_t>(touched), touches.end());
            center = begin;
            touches.resize(touched);
            bool flatSteep = false;
            bool flatBlocked = false;
            flags = Passes(center, motion, 0.0f, flatSteep, flatBlocked);
            const auto along = [&](const Vector3& p) {
                return Vector3::Dot(Vector3(p.x - begin.x, 0.0f, p.z - begin.z), horizontal.normalized());
            };
            // The lifted attempt wins a tie, within 0.1 mm along the wanted direction, but never
            // when it ended on steep ground.
            if (!steep && along(lifted) >= along(center) - 1e-4f) {
                center = lifted;
                flags = liftedFlags;
                touches.resize(touched);
                touches.insert(touches.end(), liftedTouches.begin(), liftedTouches.end());
            }
        }
        return flags;
    }

private:
    // The test for a positive y matters at a limit near 90 degrees, where the threshold falls to
    // about zero or just below and would let vertical walls through.
    bool Walkable(const Vector3& n) const { return n.y > 0.0f && n.y >= m_minSlopeNormalY; }

    // Distance to keep back along `direction` so that the gap along the normal is the skin width.
    float BackOff(const Vector3& direction, const Vector3& normal) const {
        // Met head on, the distance is the skin itself; with a dot product of 0.5 a skin of 0.08
        // becomes 0.16. The floor of 0.1 caps it at ten skins, as a grazing hit would otherwise
        // divide by almost zero.
        return m_skin / std::max(-Vector3::Dot(direction, normal), 0.1f);
    }

    // The rounded bottom resting on the edge of a step touches it at a steep angle although the step's top is
    // flat: look at the surface just beyond the contact, on the same collider.
    bool OnWalkableEdge(const Vector3& center, const QueryEngine::SweepHit& hit) {
        // Contacts on the underside or above the climb limit are ruled out first, so a high ledge
        // that the capsule's round bottom brushes is not taken for a step.
        Collider* struck = hit.collider.get();
        if (!struck || hit.normal.y <= 0.0f || hit.point.y > m_climbLimit) return false;
        Vector3 outward{hit.point.x - center.x, 0.0f, hit.point.z - center.z};
        // A contact straight below the centre has no outward direction to probe in, and
        // normalizing it would be meaningless.
        if (outward.sqrMagnitude() < 1e-8f) return false;
        outward = outward.normalized();
        // The ray starts 2 cm beyond the contact and 5 cm above it and runs 10 cm down, so it
        // finds a top surface up to 5 cm below the contact.
        const Vector3 probe = hit.point + outward * 0.02f + Vector3::up() * 0.05f;
        RaycastHit below;
        const int mask = static_cast<int>(m_physics.scene().rules.LayerMask(m_controller.layer()));
        if (!m_physics.queries().Raycast(probe, Vector3::down(), &below, 0.1f, mask, QueryTriggerInteraction::Ignore))
            return false;
        // Requiring the same collider keeps a neighbouring floor from making a steep surface count
        // as walkable.
        return below.collider() == struck && Walkable(below.normal);
    }

    QueryEngine::SweepHit Sweep(const Vector3& from, const Vector3& direction, float distance) {
        return m_physics.queries().SweepController(m_controller, from, direction, distance);
    }

    void Note(const QueryEngine::SweepHit& hit, const Vector3& direction, float length) {
        touches.push_back({hit.collider, hit.point, hit.normal, direction, length});
    }

    // The order matters: the sideways sweep has to run at the raised height to clear a step, and
    // the down pass has to come last to return the lift. `steep` and `blocked` tell Run whether
    // trying without the lift is worthwhile.
    CollisionFlags Passes(Vector3& center, const Vector3& motion, float lift, bool& steep, bool& blocked) {
        steep = false;
        blocked = false;
        CollisionFlags flags = CollisionFlags::None;
        const float rise = std::max(motion.y, 0.0f);
        float lifted = 0.0f;
        flags |= Up(center, rise, lift, lifted);
        const Vector3 horizontal{motion.x, 0.0f, motion.z};
        if (horizontal.sqrMagnitude() > 1e-12f) {
            const CollisionFlags side = Side(center, horizontal);
            // Side sets no flag for walkable slopes, so walking uphill does not count as blocked.
            blocked = side != CollisionFlags::None;
            flags |= side;
        }
        // Only the lift really gained is taken back: if a ceiling allowed 0.1 of a 0.3 lift, a
        // level move falls 0.1.
        const float fall = lifted + std::max(-motion.y, 0.0f);
        // Added to the reach of the down sweep, but used only if there is ground to stand on. At
        // 0.3 + 0.08 a walker follows ground up to 0.38 lower; one who jumps or is airborne gets
        // no snap.
        const float snap = (m_controller.isGrounded() && motion.y <= 0.0f) ? m_controller.stepOffset() + m_skin : 0.0f;
        flags |= Down(center, fall, snap, steep);
        return flags;
    }

    // `rise` is motion the caller asked for, `lift` is borrowed for a step. The rise is served
    // first, and only the distance beyond it is handed back in `lifted`.
    CollisionFlags Up(Vector3& center, float rise, float lift, float& lifted) {
        lifted = 0.0f;
        const float total = rise + lift;
        if (total <= 0.0f) return CollisionFlags::None;
        const Vector3 up = Vector3::up();
        // The sweep reaches one skin beyond the motion, so a surface that would end up inside the
        // gap is seen as well.
        const QueryEngine::SweepHit hit = Sweep(center, up, total + m_skin);
        float moved = total;
        CollisionFlags flags = CollisionFlags::None;
        if (hit.hit) {
            // The lower bound of 0 keeps a capsule that is already closer than the skin where it
            // is instead of moving it backwards.
            moved = Mathf::Clamp(hit.distance - BackOff(up, hit.normal), 0.0f, total);
            Note(hit, up, total);
            // A ceiling reached only by the step lift is no head bump for the caller, so it sets
            // no flag.
            if (rise > 0.0f && hit.distance <= rise + m_skin) flags |= CollisionFlags::Above;
        }
        center += up * moved;
        lifted = std::max(0.0f, moved - rise);
        return flags;
    }

    // Each round moves up to the obstacle, removes the part of the remaining motion that points
    // into it and sweeps on with the rest. Walkable slopes keep their tilted normal, which turns
    // the rest uphill.
    CollisionFlags Side(Vector3& center, const Vector3& horizontal) {
        CollisionFlags flags = CollisionFlags::None;
        const Vector3 wanted = horizontal.normalized();
        Vector3 remaining = horizontal;
        for (int i = 0; i < SlideIterations; ++i) {
            const float distance = remaining.magnitude();
            if (distance < 1e-5f) break;
            const Vector3 direction = remaining / distance;
            const QueryEngine::SweepHit hit = Sweep(center, direction, distance + m_skin);
            if (!hit.hit) {
                center += remaining;
                break;
            }
            const float moved = Mathf::Clamp(hit.distance - BackOff(direction, hit.normal), 0.0f, distance);
            center += direction * moved;
            Note(hit, direction, distance);
            Vector3 n = hit.normal;
            if (!Walkable(n)) {
                // Walls and steep slopes block like a vertical wall: no climbing along them.
                flags |= n.y < -0.5f ? CollisionFlags::Above : CollisionFlags::Sides;
                const Vector3 flat{n.x, 0.0f, n.z};
                // An almost vertical normal, such as that of a flat ceiling, leaves no horizontal
                // direction to slide along.
                if (flat.sqrMagnitude() < 1e-8f) break;
                n = flat.normalized();
            }
            remaining = direction * (distance - moved);
            // Example: with (1, 0, 0) left and a wall normal of (-0.707, 0, 0.707), the dot
            // product is -0.707 and (0.5, 0, 0.5) remains, which runs along the wall.
            remaining -= n * Vector3::Dot(remaining, n);
            // Stops in corners, where a slide would carry the capsule sideways or back against the
            // wanted direction and make it jitter.
            if (Vector3::Dot(remaining, wanted) <= 1e-6f) break;
        }
        return flags;
    }

    // `fall` is distance that must be travelled if nothing is in the way, `snap` is only extra
    // reach for finding ground. Returns Below for ground to stand on, None in the air, and Sides
    // when resting against a steep slope, with Below added if the slide ends on walkable ground.
    CollisionFlags Down(Vector3& center, float fall, float snap, bool& steep) {
        const Vector3 down = Vector3::down();
        const QueryEngine::SweepHit hit = Sweep(center, down, fall + snap + m_skin);
        if (!hit.hit) {
            // With no ground in reach the snap is not used, so walking off a high ledge does not
            // jerk the capsule down.
            center += down * fall;
            return CollisionFlags::None;
        }
        const float moved = std::max(0.0f, hit.distance - BackOff(down, hit.normal));
        if (Walkable(hit.normal) || OnWalkableEdge(center, hit)) {
            center += down * std::min(moved, fall + snap);
            Note(hit, down, fall);
            return CollisionFlags::Below;
        }
        // Set even when the capsule stays in the air below, so that Run also tries the move
        // without the lift.
        steep = true;
        if (hit.distance > fall + m_skin) {
            // Steep ground only within the snap distance: stay in the air.
            center += down * fall;
            return CollisionFlags::None;
        }
        const float used = std::min(moved, fall);
        center += down * used;
        Note(hit, down, fall);
        CollisionFlags flags = CollisionFlags::Sides;
        // Slide down the steep slope with what is left of the fall.
        Vector3 remaining = Vector3::ProjectOnPlane(down * (fall - used), hit.normal);
        // Unlike in Side, the normals are not flattened here, because the slide has to follow the
        // slope downwards.
        for (int i = 0; i < SlideIterations; ++i) {
            const float distance = remaining.magnitude();
            if (distance < 1e-5f) break;
            const Vector3 direction = remaining / distance;
            const QueryEngine::SweepHit next = Sweep(center, direction, distance + m_skin);
            if (!next.hit) {
                center += remaining;
                break;
            }
            const float step = Mathf::Clamp(next.distance - BackOff(direction, next.normal), 0.0f, distance);
            center += direction * step;
            Note(next, direction, distance);
            if (Walkable(next.normal)) {
                flags |= CollisionFlags::Below;
                break;
            }
            remaining = direction * (distance - step);
            remaining -= next.normal * Vector3::Dot(remaining, next.normal);
            // Once the rest no longer leads down, as in a groove between two slopes, going on
            // would turn a fall into a climb.
            if (remaining.y >= 0.0f) break;
        }
        return flags;
    }

    PhysicsWorld& m_physics;
    const CharacterController& m_controller;
    float m_skin = 0.08f;
    float m_minSlopeNormalY = 0.7f;
    float m_bottomOffset = 1.0f;           // capsule centre to its lowest point (m)
    float m_climbLimit = Mathf::Infinity;  // highest edge a move may stand on (m, world y)
};

}  // namespace

// The capsule stays round, so the larger horizontal scale counts: a radius of 0.5 under scale (2,
// 1, 3) becomes 1.5. fabs keeps mirrored objects at a positive size.
float CharacterController::ScaledRadius() const {
    const Vector3 s = transform().lossyScale();
    return m_radius * std::max(std::fabs(s.x), std::fabs(s.z));
}

float CharacterController::ScaledHeight() const { return m_height * std::fabs(transform().lossyScale().y); }

// The object's rotation moves the centre but never tilts the capsule. A height below twice the
// radius gives a halfSegment of 0, that is, a sphere.
ShapeGeometry CharacterController::geometry() const {
    ShapeGeometry g;
    g.kind = ShapeKind::Capsule;
    g.center = transform().TransformPoint(center());
    g.rotation = Quaternion::identity();
    g.radius = ScaledRadius();
    g.halfSegment = std::max(0.0f, ScaledHeight() * 0.5f - g.radius);
    g.axis = 1;
    return g;
}

// Non-finite values are ignored and the radius stays above zero. Size setters report the change to
// the simulation; the slope, step and skin setters need not, because each Move reads those values
// afresh.
void CharacterController::setRadius(float value) {
    if (!std::isfinite(value)) return;
    m_radius = std::max(0.001f, value);
    NotifyShapeChanged();
}

void CharacterController::setHeight(float value) {
    if (!std::isfinite(value)) return;
    m_height = std::max(0.0f, value);
    NotifyShapeChanged();
}

void CharacterController::setSlopeLimit(float degrees) {
    if (std::isfinite(degrees)) m_slopeLimit = Mathf::Clamp(degrees, 0.0f, 90.0f);
}

void CharacterController::setStepOffset(float value) {
    if (std::isfinite(value)) m_stepOffset = std::max(0.0f, value);
}

void CharacterController::setSkinWidth(float value) {
    if (std::isfinite(value)) m_skinWidth = std::max(0.0001f, value);
}

void CharacterController::setMinMoveDistance(float value) {
    if (std::isfinite(value)) m_minMoveDistance = std::max(0.0f, value);
}

void CharacterController::setDetectCollisions(bool value) { m_detectCollisions = value; }

CollisionFlags CharacterController::Move(const Vector3& motion) {
    if (!isActiveAndEnabled() || !isSimulated()) return CollisionFlags::None;
    if (!motion.isFinite()) {
        Debug::LogError("CharacterController.Move: motion must be finite ('" + gameObject().name() + "')");
        return CollisionFlags::None;
    }
    // The ground state is left alone here, so a grounded controller that is given a zero motion
    // stays grounded.
    if (motion.magnitude() < m_minMoveDistance) {
        m_velocity = Vector3::zero();
        m_flags = CollisionFlags::None;
        return m_flags;
    }
    PhysicsWorld& physics = world().System<PhysicsWorld>();
    physics.scene().registry.Sync(true);

    // Taken before overlaps are resolved, so the push out of them counts in both the displacement
    // and the velocity.
    const Vector3 start = geometry().center;
    Vector3 center = start;
    Mover mover(physics, *this);
    mover.Depenetrate(center);
    const CollisionFlags flags = mover.Run(center, motion);
    m_flags = flags;
    m_grounded = HasAny(flags, CollisionFlags::Below);

    const Vector3 delta = center - start;
    // The transform is shifted by the difference, not set to `center`, because the capsule's
    // centre may be offset from the object's origin.
    if (delta.sqrMagnitude() > 0.0f) transform().setPosition(transform().position() + delta);
    physics.PlaceController(*this);
    const float dt = Time::deltaTime();
    // A paused frame has a deltaTime of 0 and would otherwise divide by zero.
    m_velocity = dt > 0.0f ? delta / dt : Vector3::zero();

    // Tell this object's behaviours what the move touched (after the move, with the capsule in place).
    const Ref<CharacterController> self(this);
    // A handler may destroy this controller, the collider touched or another behaviour, so each is
    // held by Ref and checked again before use. The local `flags` is returned because the members
    // may have changed or be gone by then.
    for (const Touch& touch : mover.touches) {
        if (!self) break;
        if (!touch.collider) continue;
        ControllerColliderHit hit;
        hit.point = touch.point;
        hit.normal = touch.normal;
        hit.moveDirection = touch.direction;
        hit.moveLength = touch.length;
        hit.m_controller = self;
        hit.m_collider = touch.collider;
        std::vector<Ref<Behaviour>> targets;
        for (Behaviour* b : gameObject().GetComponents<Behaviour>()) targets.emplace_back(b);
        for (const Ref<Behaviour>& ref : targets) {
            Behaviour* b = ref.get();
            if (b && !b->isDestroying() && b->isActiveAndEnabled() && touch.collider) b->OnControllerColliderHit(hit);
        }
    }
    return flags;
}

// The ground state tested first is that of the previous Move. While airborne the speed grows
// before it is used: with gravity -10 and a deltaTime of 0.02 the first frame has -0.2 m/s and
// falls 0.004 m, the second -0.4 m/s and 0.008 m.
bool CharacterController::SimpleMove(const Vector3& speed) {
    const float dt = Time::deltaTime();
    if (m_grounded)
        m_fallSpeed = 0.0f;
    else
        m_fallSpeed += world().System<PhysicsWorld>().gravity().y * dt;
    Move(Vector3(speed.x * dt, m_fallSpeed * dt, speed.z * dt));
    return m_grounded;
}

}  // namespace engine

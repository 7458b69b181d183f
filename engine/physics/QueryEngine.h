#pragma once
// Internal to engine/physics: ray casts, sphere casts, overlaps and the character controller's sweeps.
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsRules.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class CharacterController;
class Collider;
struct PhysicsScene;

/// The queries of a world's physics, with layer masks and trigger policy (see Physics for the rules).
/// Moved colliders are brought up to date first. Primitive shapes are tested with exact geometry
/// (ShapeMath), meshes through their Bullet triangle tree; Bullet's broadphase finds the candidates.
class QueryEngine {
public:
    explicit QueryEngine(PhysicsScene& scene) : m_scene(scene) {}

    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance, int layerMask,
                 QueryTriggerInteraction triggers);
    std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                       int layerMask, QueryTriggerInteraction triggers);
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit* hit, float maxDistance,
                    int layerMask, QueryTriggerInteraction triggers);
    std::vector<RaycastHit> SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                          float maxDistance, int layerMask, QueryTriggerInteraction triggers);
    std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, int layerMask,
                                         QueryTriggerInteraction triggers);
    bool CheckSphere(const Vector3& center, float radius, int layerMask, QueryTriggerInteraction triggers);
    std::vector<Collider*> OverlapBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& rotation,
                                      int layerMask, QueryTriggerInteraction triggers);
    std::vector<Collider*> OverlapCapsule(const Vector3& point0, const Vector3& point1, float radius, int layerMask,
                                          QueryTriggerInteraction triggers);

    /// A controller capsule swept from `fromCenter` along a unit direction: the first obstacle it would
    /// touch (solid, layer-colliding, not ignored, not itself; surfaces it moves away from are skipped).
    struct SweepHit {
        bool hit = false;
        float distance = 0.0f;
        Vector3 point;
        Vector3 normal;
        Ref<Collider> collider;
    };
    SweepHit SweepController(const CharacterController& controller, const Vector3& fromCenter, const Vector3& direction,
                             float distance);
    /// The deepest overlap of the controller capsule centred at `center` with an obstacle.
    struct Penetration {
        bool found = false;
        Vector3 direction;  // unit, the way out
        float depth = 0.0f;
        Ref<Collider> collider;
    };
    Penetration ControllerPenetration(const CharacterController& controller, const Vector3& center);

private:
    /// Walks a ray (grown by `radius`) through the broadphase and hands the visitor with its hits to `done`;
    /// nothing happens when the cast is refused or has no length.
    template <class Done>
    void Cast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance, QueryFilter filter,
              bool all, Done&& done);

    PhysicsScene& m_scene;
};

}  // namespace engine

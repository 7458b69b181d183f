#pragma once
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/render/Bounds.h"

namespace engine {

enum class ShapeKind { Box, Sphere, Capsule, Mesh };
const char* ToString(ShapeKind kind);

/// A collider's shape placed in the world. Sizes already include the transform's scale.
struct ShapeGeometry {
    ShapeKind kind = ShapeKind::Box;
    Vector3 center;                      // world position of the shape's centre (m)
    Quaternion rotation;                 // world orientation
    Vector3 halfExtents;                 // Box: half the size along each local axis (m)
    float radius = 0.0f;                 // Sphere, Capsule (m)
    float halfSegment = 0.0f;            // Capsule: half the distance between the two cap centres (m)
    int axis = 1;                        // Capsule: local axis 0 x, 1 y, 2 z
    Vector3 meshScale = Vector3::one();  // Mesh: scale baked into the triangles

    /// Capsule: world centres of the two caps (both == center for a sphere-like capsule).
    Vector3 SegmentA() const;
    Vector3 SegmentB() const;
};

/// Exact geometry of the primitive shapes (box, sphere, capsule) and triangles. Directions are unit length.
namespace shapemath {

/// Entry distance of a ray into a sphere; false when it misses within maxDistance or starts inside.
bool RaySphere(Vector3 origin, Vector3 direction, Vector3 center, float radius, float maxDistance, float& t);
/// Entry distance of a ray into a capsule (segment a-b, radius); false when it misses or starts inside.
bool RayCapsule(Vector3 origin, Vector3 direction, Vector3 a, Vector3 b, float radius, float maxDistance, float& t);
/// Entry distance into a box centred on the local origin; `axis` is the entered face's axis. False when the
/// ray misses or starts inside.
bool RayBox(Vector3 origin, Vector3 direction, Vector3 halfExtents, float maxDistance, float& t, int& axis);
/// Two-sided ray/triangle intersection.
bool RayTriangle(Vector3 origin, Vector3 direction, Vector3 a, Vector3 b, Vector3 c, float maxDistance, float& t);
/// A sphere of `radius` moving from origin along direction against a triangle: first touching distance.
/// False when it misses or already touches at the start. normal points from the triangle to the sphere.
bool CastSphereTriangle(Vector3 origin, Vector3 direction, float radius, Vector3 a, Vector3 b, Vector3 c,
                        float maxDistance, float& t, Vector3& normal);

Vector3 ClosestPointOnSegment(Vector3 p, Vector3 a, Vector3 b);
Vector3 ClosestPointOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c);
/// Squared distance between the segments p1-q1 and p2-q2.
float SegmentSegmentDistanceSq(Vector3 p1, Vector3 q1, Vector3 p2, Vector3 q2);

/// True when the point lies inside (or on) a primitive; always false for meshes.
bool Contains(const ShapeGeometry& shape, Vector3 point);
/// The point of a primitive nearest to `point` (the point itself when inside).
Vector3 ClosestPoint(const ShapeGeometry& shape, Vector3 point);
/// Distance from the point to a primitive, 0 inside.
float Distance(const ShapeGeometry& shape, Vector3 point);
/// A sphere of `radius` (0: a ray) cast from origin along direction against a primitive. The start must
/// not touch the shape (check with Distance). normal is the surface normal at the contact.
bool Cast(const ShapeGeometry& shape, Vector3 origin, Vector3 direction, float radius, float maxDistance, float& t,
          Vector3& normal);
/// World axis-aligned box of a primitive.
Bounds WorldBounds(const ShapeGeometry& shape);
/// Volume of a primitive (m^3).
float Volume(const ShapeGeometry& shape);

}  // namespace shapemath
}  // namespace engine

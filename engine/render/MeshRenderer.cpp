/*
 * Connects a renderer to its mesh and derives its world box. setPrimitive takes a mesh from the
 * world's cache, which builds each shape on first request and then hands out the same object, so
 * editing it changes every user.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/World.h"
#include "engine/scene/Transform.h"

namespace engine {

std::shared_ptr<Mesh> PrimitiveMeshCache::Get(PrimitiveType type) {
    std::shared_ptr<Mesh>& slot = meshes[static_cast<int>(type)];
    if (!slot) slot = Mesh::CreatePrimitive(type);
    return slot;
}

void MeshRenderer::setSharedMesh(std::shared_ptr<Mesh> mesh) {
    m_mesh = std::move(mesh);
    // A custom mesh must not keep reporting the previous built-in shape.
    m_primitive.reset();
}

void MeshRenderer::setPrimitive(PrimitiveType type) {
    m_mesh = world().Static<PrimitiveMeshCache>().Get(type);
    m_primitive = type;
}

Bounds MeshRenderer::localBounds() const { return m_mesh ? m_mesh->bounds() : Bounds(); }

Bounds MeshRenderer::bounds() const {
    const Transform& t = transform();
    if (!m_mesh || m_mesh->vertexCount() == 0) return Bounds(t.position(), Vector3::zero());
    const Bounds local = m_mesh->bounds();
    const Matrix4x4 toWorld = t.localToWorldMatrix();
    Bounds out(toWorld.MultiplyPoint3x4(local.center), Vector3::zero());
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of corner choose the sides in x, y and z: corner 5 gives (1, -1, 1).
        const Vector3 sign{(corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f};
        out.Encapsulate(toWorld.MultiplyPoint3x4(local.center + Vector3::Scale(local.extents, sign)));
    }
    return out;
}

}  // namespace engine

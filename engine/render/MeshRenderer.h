#pragma once
#include <memory>
#include <optional>

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

/// Draws a mesh (a built-in primitive or custom triangles) at its transform with its materials.
class MeshRenderer : public Renderer {
public:
    /// The drawn mesh; built-in primitives are shared by every renderer of the world that uses them.
    const std::shared_ptr<Mesh>& sharedMesh() const { return m_mesh; }
    void setSharedMesh(std::shared_ptr<Mesh> mesh);
    /// Uses the world's shared mesh of a built-in shape.
    void setPrimitive(PrimitiveType type);
    /// The built-in shape in use, if any.
    std::optional<PrimitiveType> primitive() const { return m_primitive; }

    /// World-space box around the transformed mesh (a point at the position when there is no mesh).
    Bounds bounds() const override;
    /// Local-space box of the mesh.
    Bounds localBounds() const;

private:
    std::shared_ptr<Mesh> m_mesh;
    std::optional<PrimitiveType> m_primitive;
};

/// Per-world cache of the built-in meshes.
struct PrimitiveMeshCache {
    std::shared_ptr<Mesh> meshes[6];
    std::shared_ptr<Mesh> Get(PrimitiveType type);
};

}  // namespace engine

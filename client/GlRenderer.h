#pragma once
// The OpenGL 3.3 core / OpenGL ES 3.0 drawing of the engine's render data: cameras by depth, mesh renderers in
// their material colours under one directional light with ambient light and fog, line renderers as camera-facing
// strips, particles as camera-facing quads, and the humanoid bodies of other players posed by their animators.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/render/RenderSystem.h"

namespace engine {
class Camera;
class HumanoidRig;
class Mesh;
}  // namespace engine

namespace client {

/// A standing figure drawn as a capsule (bodies the game gives no mesh): where its feet are, how tall, its colour.
struct Figure {
    engine::Vector3 feet;
    float height = 1.8f;   // m
    float radius = 0.35f;  // m
    engine::Color color;
};

class GlRenderer final : public engine::IRenderBackend {
public:
    /// Needs the context current. `gles` picks the phone target's shader prelude.
    explicit GlRenderer(bool gles = false);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void Render(engine::RenderSystem& scene, float deltaTime) override;

    /// Drawn after every camera, over the whole screen (the interface).
    void setOverlay(std::function<void()> overlay) { m_overlay = std::move(overlay); }
    /// The colour a posed body is drawn in (default grey); bodies of the camera's own player are not drawn.
    void setBodyColor(std::function<engine::Color(const engine::HumanoidRig&)> color) {
        m_bodyColor = std::move(color);
    }
    /// Fills the list of figures to draw this frame (called once per camera).
    void setFigures(std::function<void(std::vector<Figure>&)> figures) { m_figures = std::move(figures); }
    /// Distance fog (on by default); off, far things keep their colour.
    void setFog(bool on) { m_fog = on; }
    bool fog() const { return m_fog; }
    /// Particles (muzzle flashes, impacts, explosions; on by default).
    void setParticles(bool on) { m_particles = on; }
    bool particles() const { return m_particles; }
    /// Draw calls of the last frame (3D only; the interface adds its own).
    int drawCalls() const { return m_drawCalls; }
    /// False when the shaders did not build (the renderer then draws nothing but the overlay).
    bool ready() const { return m_lit != 0 && m_unlit != 0; }

private:
    struct GpuMesh {
        std::weak_ptr<engine::Mesh> mesh;
        uint64_t version = 0;
        unsigned vao = 0, vbo = 0, ebo = 0;
        int indexCount = 0;
    };
    struct Frame {
        engine::Matrix4x4 viewProjection;
        engine::Vector3 cameraPosition, cameraRight, cameraUp;
        engine::Color fog;
        const engine::Camera* camera = nullptr;
    };
    struct ColoredVertex {
        float x, y, z, r, g, b, a;
    };

    void DrawCamera(engine::RenderSystem& scene, engine::Camera& camera);
    void SetLighting(engine::RenderSystem& scene, const Frame& frame);
    void DrawMeshes(engine::RenderSystem& scene, const Frame& frame);
    void DrawBodies(const Frame& frame);
    void DrawLinesAndParticles(engine::RenderSystem& scene, const Frame& frame);
    void DrawMesh(const std::shared_ptr<engine::Mesh>& mesh, const engine::Matrix4x4& model,
                  const engine::Color& color);
    GpuMesh* Upload(const std::shared_ptr<engine::Mesh>& mesh);
    void Forget(GpuMesh& gpu);
    void PushQuad(const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& c,
                  const engine::Vector3& d, const engine::Color& ca, const engine::Color& cb);

    unsigned m_lit = 0, m_unlit = 0;
    unsigned m_streamVao = 0, m_streamVbo = 0;
    std::map<const engine::Mesh*, GpuMesh> m_meshes;
    std::shared_ptr<engine::Mesh> m_cube;
    std::vector<ColoredVertex> m_stream;
    std::vector<const engine::Mesh*> m_stale;
    std::function<void()> m_overlay;
    std::function<engine::Color(const engine::HumanoidRig&)> m_bodyColor;
    std::function<void(std::vector<Figure>&)> m_figures;
    std::vector<Figure> m_figureScratch;
    std::shared_ptr<engine::Mesh> m_capsule;
    int m_drawCalls = 0;
    bool m_fog = true;
    bool m_particles = true;
};

}  // namespace client

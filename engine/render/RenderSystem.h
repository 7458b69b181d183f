#pragma once
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/World.h"

namespace engine {

class Camera;
class Light;
class Renderer;
class ParticleSystem;
class TrailRenderer;
class RenderSystem;

/// What draws a world (the client's OpenGL renderer). Headless worlds attach none.
class IRenderBackend {
public:
    virtual ~IRenderBackend() = default;
    /// Draws the world once; called at the Render phase after particles and trails advanced.
    /// The backend walks `scene.cameras()` (by depth) and calls scene.setCurrentCamera around each view.
    virtual void Render(RenderSystem& scene, float deltaTime) = 0;
};

/// Per-world registry of everything drawable, and the Render-phase step: particle systems and trails
/// advance, then the backend (if any) draws. The lists hold enabled components on active objects; their
/// pointers are valid for the duration of a call only.
class RenderSystem final : public WorldSystem {
public:
    explicit RenderSystem(World& world) : m_world(world) {}
    void OnPhase(FramePhase phase, float deltaTime) override;

    /// Attaches (or with null detaches) the drawing backend.
    void SetBackend(std::shared_ptr<IRenderBackend> backend) { m_backend = std::move(backend); }
    IRenderBackend* backend() const { return m_backend.get(); }
    World& world() const { return m_world; }

    /// Enabled cameras by ascending depth (stable: ties in the order they were enabled).
    std::vector<Camera*> cameras() const;
    const std::vector<Camera*>& camerasUnsorted() const { return m_cameras; }
    const std::vector<Renderer*>& renderers() const { return m_renderers; }
    const std::vector<Light*>& lights() const { return m_lights; }
    const std::vector<ParticleSystem*>& particleSystems() const { return m_particles; }
    const std::vector<TrailRenderer*>& trailRenderers() const { return m_trails; }

    /// The camera being drawn (set by the backend); null outside drawing.
    Camera* currentCamera() const { return m_current; }
    void setCurrentCamera(Camera* camera) { m_current = camera; }
    /// Frames the backend drew.
    int64_t renderedFrames() const { return m_renderedFrames; }

    // Enrolment, called by the components' enable and disable hooks.
    void Add(Camera& camera);
    void Remove(Camera& camera);
    void Add(Renderer& renderer);
    void Remove(Renderer& renderer);
    void Add(Light& light);
    void Remove(Light& light);
    void Add(ParticleSystem& system);
    void Remove(ParticleSystem& system);

private:
    World& m_world;
    std::shared_ptr<IRenderBackend> m_backend;
    std::vector<Camera*> m_cameras;
    std::vector<Renderer*> m_renderers;
    std::vector<Light*> m_lights;
    std::vector<ParticleSystem*> m_particles;
    std::vector<TrailRenderer*> m_trails;
    std::vector<Ref<ParticleSystem>> m_particleScratch;
    std::vector<Ref<TrailRenderer>> m_trailScratch;
    Camera* m_current = nullptr;
    int64_t m_renderedFrames = 0;
};

}  // namespace engine

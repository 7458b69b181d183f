/*
 * Registers what a world can draw and runs its Render phase. Components enter and leave through
 * the Add and Remove overloads, which edit one list per kind, while a trail is entered both as a
 * renderer and as a trail. OnPhase simulates particles first, then advances trails, and only then
 * hands the scene to the backend, so drawing sees this frame's state.
 */
#include "engine/render/RenderSystem.h"

#include "engine/core/PointerList.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/time/TimeState.h"

namespace engine {

std::vector<Camera*> RenderSystem::cameras() const {
    std::vector<Camera*> sorted = m_cameras;
    // Sorts a copy, leaving m_cameras as it was. Cameras with depths 1, 0, 0 come out as second,
    // third, first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
    return sorted;
}

void RenderSystem::Add(Camera& camera) { AddUniquePointer(m_cameras, &camera); }
void RenderSystem::Remove(Camera& camera) {
    ErasePointer(m_cameras, &camera);
    // Without this, currentCamera() could still return a camera that has left the list.
    if (m_current == &camera) m_current = nullptr;
}
void RenderSystem::Add(Renderer& renderer) {
    AddUniquePointer(m_renderers, &renderer);
    if (auto* trail = dynamic_cast<TrailRenderer*>(&renderer)) AddUniquePointer(m_trails, trail);
}
void RenderSystem::Remove(Renderer& renderer) {
    ErasePointer(m_renderers, &renderer);
    if (auto* trail = dynamic_cast<TrailRenderer*>(&renderer)) ErasePointer(m_trails, trail);
}
void RenderSystem::Add(Light& light) { AddUniquePointer(m_lights, &light); }
void RenderSystem::Remove(Light& light) { ErasePointer(m_lights, &light); }
void RenderSystem::Add(ParticleSystem& system) { AddUniquePointer(m_particles, &system); }
void RenderSystem::Remove(ParticleSystem& system) { ErasePointer(m_particles, &system); }

void RenderSystem::OnPhase(FramePhase phase, float deltaTime) {
    if (phase != FramePhase::Render) return;
    // Stop actions may disable or destroy objects, which edits the lists: walk copies.
    m_particleScratch.assign(m_particles.begin(), m_particles.end());
    // An earlier system's stop action may have destroyed or disabled this one, hence both tests.
    for (const Ref<ParticleSystem>& system : m_particleScratch)
        if (ParticleSystem* s = system.get(); s && s->isLive()) s->Simulate(deltaTime);
    m_particleScratch.clear();

    // Copied for the same reason: Advance can destroy the trail's own object. Trails take the
    // absolute world time because their points store when they were born.
    m_trailScratch.assign(m_trails.begin(), m_trails.end());
    const double now = m_world.time().time;
    for (const Ref<TrailRenderer>& trail : m_trailScratch)
        if (TrailRenderer* t = trail.get(); t && t->isLive()) t->Advance(now);
    m_trailScratch.clear();

    if (m_backend) {
        m_backend->Render(*this, deltaTime);
        // The backend may leave its last camera set.
        m_current = nullptr;
        ++m_renderedFrames;
    }
}

}  // namespace engine

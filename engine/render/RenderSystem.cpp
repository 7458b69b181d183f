#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/time/TimeState.h"

namespace engine {

namespace {
template <class T>
void AddUnique(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
template <class T>
void Erase(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
} // namespace

std::vector<Camera*> RenderSystem::cameras() const {
    std::vector<Camera*> sorted = m_cameras;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
    return sorted;
}

void RenderSystem::Add(Camera& camera) { AddUnique(m_cameras, &camera); }
void RenderSystem::Remove(Camera& camera) {
    Erase(m_cameras, &camera);
    if (m_current == &camera) m_current = nullptr;
}
void RenderSystem::Add(Renderer& renderer) {
    AddUnique(m_renderers, &renderer);
    if (auto* trail = dynamic_cast<TrailRenderer*>(&renderer)) AddUnique(m_trails, trail);
}
void RenderSystem::Remove(Renderer& renderer) {
    Erase(m_renderers, &renderer);
    if (auto* trail = dynamic_cast<TrailRenderer*>(&renderer)) Erase(m_trails, trail);
}
void RenderSystem::Add(Light& light) { AddUnique(m_lights, &light); }
void RenderSystem::Remove(Light& light) { Erase(m_lights, &light); }
void RenderSystem::Add(ParticleSystem& system) { AddUnique(m_particles, &system); }
void RenderSystem::Remove(ParticleSystem& system) { Erase(m_particles, &system); }

void RenderSystem::OnPhase(FramePhase phase, float deltaTime) {
    if (phase != FramePhase::Render) return;
    // Stop actions may disable or destroy objects, which edits the lists: walk copies.
    m_particleScratch.assign(m_particles.begin(), m_particles.end());
    for (const Ref<ParticleSystem>& system : m_particleScratch)
        if (ParticleSystem* s = system.get(); s && s->isLive()) s->Simulate(deltaTime);
    m_particleScratch.clear();

    m_trailScratch.assign(m_trails.begin(), m_trails.end());
    const double now = m_world.time().time;
    for (const Ref<TrailRenderer>& trail : m_trailScratch)
        if (TrailRenderer* t = trail.get(); t && t->isLive()) t->Advance(now);
    m_trailScratch.clear();

    if (m_backend) {
        m_backend->Render(*this, deltaTime);
        m_current = nullptr;
        ++m_renderedFrames;
    }
}

} // namespace engine

/*
 * Manages a renderer's material slots and enrols it with the world's RenderSystem while enabled.
 * m_materials and m_instanced run in parallel, the flag telling whether a slot already holds this
 * renderer's own material. Assigning shared materials clears the flag; InstanceSlot clones on
 * demand and sets it, so later calls return the same copy.
 */
#include "engine/render/Renderer.h"

#include "engine/render/RenderSystem.h"

namespace engine {

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return m_materials.empty() ? nullptr : m_materials.front();
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> material) {
    if (m_materials.empty()) {
        m_materials.push_back(std::move(material));
        m_instanced.push_back(false);
        return;
    }
    m_materials.front() = std::move(material);
    // Makes the next material() clone the new asset instead of handing out the asset itself.
    m_instanced.front() = false;
}

void Renderer::setSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    m_materials = std::move(materials);
    m_instanced.assign(m_materials.size(), false);
}

std::shared_ptr<Material> Renderer::InstanceSlot(size_t slot) {
    // Slot 0 of an empty renderer grows both vectors to one; the null entry then receives the
    // default material below.
    if (slot >= m_materials.size()) {
        m_materials.resize(slot + 1);
        m_instanced.resize(slot + 1, false);
    }
    if (!m_instanced[slot]) {
        m_materials[slot] = m_materials[slot] ? m_materials[slot]->Clone() : Material::Create("Default-Material");
        m_instanced[slot] = true;
    }
    return m_materials[slot];
}

std::shared_ptr<Material> Renderer::material() { return InstanceSlot(0); }

void Renderer::setMaterial(std::shared_ptr<Material> material) {
    setSharedMaterial(std::move(material));
    // Must come after setSharedMaterial, which ensures slot 0 exists but clears its flag.
    m_instanced.front() = true;
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
    std::vector<std::shared_ptr<Material>> out;
    for (size_t i = 0; i < m_materials.size(); ++i) out.push_back(InstanceSlot(i));
    return out;
}

void Renderer::OnEnable() { world().System<RenderSystem>().Add(*this); }
void Renderer::OnDisable() { world().System<RenderSystem>().Remove(*this); }

}  // namespace engine

#pragma once
#include <memory>
#include <vector>

#include "engine/render/Bounds.h"
#include "engine/render/Material.h"
#include "engine/scene/Behaviour.h"

namespace engine {

/// Base of everything drawn with materials (meshes, lines, trails). Holds material slots: shared materials
/// are the assets many renderers point at; material() turns a slot into this renderer's own copy on first
/// use, so a tint on one object never shows on another.
class Renderer : public Behaviour {
public:
    /// World-space box around what is drawn.
    virtual Bounds bounds() const = 0;

    /// First slot's material as assigned (the per-renderer copy once material() made one); null if none.
    std::shared_ptr<Material> sharedMaterial() const;
    void setSharedMaterial(std::shared_ptr<Material> material);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return m_materials; }
    void setSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    /// First slot's per-renderer material, cloned from the shared one on first access (a default
    /// material when the slot is empty).
    std::shared_ptr<Material> material();
    /// Puts the material in the first slot as this renderer's own (no clone on the next material()).
    void setMaterial(std::shared_ptr<Material> material);
    /// Every slot as a per-renderer material (cloned as needed).
    std::vector<std::shared_ptr<Material>> materials();

    bool castShadows() const { return m_castShadows; }
    void setCastShadows(bool value) { m_castShadows = value; }
    bool receiveShadows() const { return m_receiveShadows; }
    void setReceiveShadows(bool value) { m_receiveShadows = value; }
    /// Order among transparent renderers of the same queue (higher draws later).
    int sortingOrder() const { return m_sortingOrder; }
    void setSortingOrder(int order) { m_sortingOrder = order; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<Material> InstanceSlot(size_t slot);

    std::vector<std::shared_ptr<Material>> m_materials;
    std::vector<bool> m_instanced;
    bool m_castShadows = true;
    bool m_receiveShadows = true;
    int m_sortingOrder = 0;
};

}  // namespace engine

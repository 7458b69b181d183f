#pragma once
#include <vector>

#include "engine/core/Ref.h"

namespace game {

class hv_Gun;

/// The in-match loadout bar: one icon per loadout slot, the held one highlighted. Implemented by one component
/// in the scene and found with FindObjectOfType<LoadoutBar>(); without one nothing is shown.
class LoadoutBar {
public:
    virtual void SetInitLoadout(const std::vector<engine::Ref<hv_Gun>>& equip) = 0;
    virtual void ChangeWeapon(int slot) = 0;
    /// `gun` null empties the slot.
    virtual void ReplaceSlot(int slot, hv_Gun* gun) = 0;

protected:
    ~LoadoutBar() = default;
};

}  // namespace game

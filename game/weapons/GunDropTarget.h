#pragma once
#include <array>

#include "engine/math/Vector3.h"

namespace game {

/// Where dropped weapons go: the scene's pick-up manager, found with FindObjectOfType<GunDropTarget>().
class GunDropTarget {
public:
    /// Drops weapon `gunID` at `position` carrying `ammo` = [reserve in magazines, rounds in the magazine];
    /// `autoDestroy` removes the pick-up after a while.
    virtual void TrownGun(int gunID, const engine::Vector3& position, const std::array<int, 2>& ammo,
                          bool autoDestroy) = 0;

protected:
    ~GunDropTarget() = default;
};

}  // namespace game

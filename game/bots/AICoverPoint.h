#pragma once
#include "engine/scene/Behaviour.h"

namespace game {

/// A spot of a map where bots take cover. It registers with the cover registry of its own scene when it is
/// created (the registry of a scene being unloaded never receives the markers of the next one).
class hv_AICoverPoint : public engine::Behaviour {
public:
    /// A bot that has reached this point crouches there.
    bool Crouch = false;

protected:
    void Awake() override;
};

}  // namespace game

#pragma once
#include <string>

#include "engine/math/Vector3.h"
#include "game/core/ManagedBehaviour.h"

namespace game {

/// Removes the local player from the match after AFKTimeLimit seconds without input, with a countdown shown
/// in the last WarningSeconds. Disabled at creation when the settings asset does not detect idle players.
class hv_AFK : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_AFK)

    static constexpr float WarningSeconds = 10.0f;

    float lastInput = 0.0f;
    engine::Vector3 oldMousePosition;
    bool Leaving = false;
    bool Watching = false;
    float AFKTimeLimit = 60.0f;  // s

    // The countdown the interface shows.
    bool countdownShown = false;
    std::string countdownText;

protected:
    void Awake() override;
    void OnUpdate() override;

private:
    void LeaveMatch();
};

}  // namespace game

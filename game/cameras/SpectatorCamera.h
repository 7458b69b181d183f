#pragma once
#include "game/core/ManagedBehaviour.h"

namespace game {

/// A free-flying camera for a player who spectates: look input turns it, the move axes fly it along its own
/// axes (shift faster, control slower), Q and E climb and sink, Space toggles the cursor lock. Enabling it
/// switches its camera on, disabling it switches the camera off.
class hv_SpectatorCamera : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_SpectatorCamera)

    float cameraSensitivity = 90.0f;  // degrees per second per unit of look input
    float climbSpeed = 4.0f;          // m/s
    float normalMoveSpeed = 10.0f;    // m/s
    float slowMoveFactor = 0.25f;
    float fastMoveFactor = 3.0f;
    float rotationX = 0.0f, rotationY = 0.0f;  // accumulated yaw and pitch, degrees

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void SetCameraEnabled(bool enabled);
};

}  // namespace game

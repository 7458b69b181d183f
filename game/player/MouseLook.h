#pragma once
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"

namespace engine {
class Transform;
}

namespace game {

class hv_GunManager;

/// Turns the player from the look input: the body (the player root) about the vertical axis and the head pivot
/// about its sideways axis, with the pitch held within MinimumX..MaximumX. On a ladder the body turns to face the
/// ladder instead of following the input.
class MouseLook {
public:
    float XSensitivity = 2.0f;  // degrees per unit of "Mouse X"; set each frame from the look settings below
    float YSensitivity = 2.0f;  // degrees per unit of "Mouse Y"
    bool clampVerticalRotation = true;
    float MinimumX = -90.0f;  // degrees
    float MaximumX = 90.0f;
    bool smooth = false;
    float smoothTime = 5.0f;  // factor per second of the smoothing toward the target rotations
    engine::Quaternion m_CharacterTargetRot;
    engine::Quaternion m_CameraTargetRot;
    engine::Ref<hv_GunManager> GunManager;
    bool InvertVertical = false;
    bool InvertHorizontal = false;
    /// Look sensitivity of the settings menu, and the one used while the current weapon aims.
    float Sensitivity = 2.0f;
    float AimSensitivity = 2.0f;

    /// Takes the current rotations as the targets, and the sensitivities and invert flags from the stored
    /// settings (the settings asset's defaults when none are stored).
    void Init(engine::Transform& character, engine::Transform& camera, hv_GunManager* gm);
    /// One frame of looking. `ladder`: the ladder trigger the player climbs at (faced instead of the input), or null.
    void LookRotation(engine::Transform& character, engine::Transform& camera, const engine::Transform* ladder);
    /// `q` with its pitch about x held within MinimumX..MaximumX (unit length).
    engine::Quaternion ClampRotationAroundXAxis(engine::Quaternion q) const;

private:
    bool isAiming() const;
};

}  // namespace game

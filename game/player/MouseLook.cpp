/*
 * Accumulates look input into two target rotations, yaw for the character and pitch for the
 * camera, and writes them to the transforms directly or through a smoothing slerp. Init must come
 * first, since it seeds the targets from the current rotations. Later frames build on the targets
 * and not on the transforms, so a rotation set elsewhere is overwritten, or eased away when
 * smoothing.
 */
#include "game/player/MouseLook.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/core/GameData.h"
#include "game/core/GameInput.h"
#include "game/network/PropertiesKeys.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunManager.h"

namespace game {

void MouseLook::Init(engine::Transform& character, engine::Transform& camera, hv_GunManager* gm) {
    m_CharacterTargetRot = character.localRotation();
    m_CameraTargetRot = camera.localRotation();
    GunManager = gm ? engine::Ref<hv_GunManager>(*gm) : engine::Ref<hv_GunManager>();
    const hv_GameData* data = hv_GameData::Instance();
    // Without a settings asset the current field values serve as the fallback for the stored
    // preferences.
    const float normal = data ? data->DefaultSettings.DefaultSensitivity : Sensitivity;
    const float aim = data ? data->DefaultSettings.DefaultSensitivityAim : AimSensitivity;
    Sensitivity = engine::PlayerPrefs::GetFloat(PropertiesKeys::Sensitivity, normal);
    AimSensitivity = engine::PlayerPrefs::GetFloat(PropertiesKeys::SensitivityAim, aim);
    InvertVertical = PropertiesKeys::GetBoolPrefs(PropertiesKeys::InvertMouseVertical, false);
    InvertHorizontal = PropertiesKeys::GetBoolPrefs(PropertiesKeys::InvertMouseHorizontal, false);
}

bool MouseLook::isAiming() const {
    const hv_GunManager* gm = GunManager.get();
    const hv_Gun* gun = gm ? gm->GetCurrentWeapon() : nullptr;
    return gun && gun->isAiming;
}

void MouseLook::LookRotation(engine::Transform& character, engine::Transform& camera, const engine::Transform* ladder) {
    const float sensitivity = isAiming() ? AimSensitivity : Sensitivity;
    XSensitivity = sensitivity;
    YSensitivity = sensitivity;
    const float dt = engine::Time::deltaTime();
    const float yRot = hv_Game::Input::GetAxisRaw("Mouse X") * XSensitivity * (InvertHorizontal ? -1.0f : 1.0f);
    const float xRot = hv_Game::Input::GetAxisRaw("Mouse Y") * YSensitivity * (InvertVertical ? -1.0f : 1.0f);

    engine::Vector3 facing = ladder ? ladder->forward() : engine::Vector3::zero();
    facing.y = 0.0f;
    // Flattening keeps the body upright. If the ladder's forward is vertical no heading remains,
    // so neither branch runs and the body keeps its target.
    if (ladder && facing.sqrMagnitude() > 1e-6f) {
        const engine::Quaternion toLadder = engine::Quaternion::LookRotation(facing.normalized());
        // At a 0.02 s frame this covers a tenth of the remaining turn.
        m_CharacterTargetRot = engine::Quaternion::Slerp(m_CharacterTargetRot, toLadder, dt * 5.0f);
    } else if (!ladder) {
        m_CharacterTargetRot = m_CharacterTargetRot * engine::Quaternion::Euler(0.0f, yRot, 0.0f);
    }
    m_CameraTargetRot = m_CameraTargetRot * engine::Quaternion::Euler(-xRot, 0.0f, 0.0f);
    // Clamping the stored target, not just the output, keeps input beyond the limit from piling up
    // and having to be undone.
    if (clampVerticalRotation) m_CameraTargetRot = ClampRotationAroundXAxis(m_CameraTargetRot);

    const engine::Quaternion cameraRot = m_CameraTargetRot;

    if (smooth) {
        character.setLocalRotation(
                engine::Quaternion::Slerp(character.localRotation(), m_CharacterTargetRot, smoothTime * dt));
        camera.setLocalRotation(engine::Quaternion::Slerp(camera.localRotation(), cameraRot, smoothTime * dt));
    } else {
        character.setLocalRotation(m_CharacterTargetRot);
        camera.setLocalRotation(cameraRot);
    }
}

engine::Quaternion MouseLook::ClampRotationAroundXAxis(engine::Quaternion q) const {
    // Near a half turn w approaches zero and the divisions below would blow up, so the pitch is
    // returned unclamped.
    if (std::fabs(q.w) < 1e-6f) return q.normalized();
    q.x /= q.w;
    q.y /= q.w;
    q.z /= q.w;
    q.w = 1.0f;
    // For a pure pitch, x / w is the tangent of half the angle. An x of 1.192 gives 100 degrees,
    // is clamped to 90, and goes back as tan(45) = 1.
    float angleX = 2.0f * engine::Mathf::Rad2Deg * std::atan(q.x);
    angleX = engine::Mathf::Clamp(angleX, MinimumX, MaximumX);
    q.x = std::tan(0.5f * engine::Mathf::Deg2Rad * angleX);
    return q.normalized();
}

}  // namespace game

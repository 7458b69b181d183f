/*
 * Flies a spectator's camera from raw input, once per update. Look input accumulates into two
 * angles from which the rotation is rebuilt, and movement then follows the axes of that new
 * rotation. Enabling or disabling the component also switches the camera on the same object.
 */
#include "game/cameras/SpectatorCamera.h"

#include "engine/Engine.h"
#include "engine/input/Cursor.h"
#include "engine/render/Camera.h"
#include "game/core/GameInput.h"

namespace game {

using engine::KeyCode;
using engine::Quaternion;
using engine::Vector3;

void hv_SpectatorCamera::OnEnable() {
    hv_ManagedBehaviour::OnEnable();
    SetCameraEnabled(true);
}

void hv_SpectatorCamera::OnDisable() {
    hv_ManagedBehaviour::OnDisable();
    SetCameraEnabled(false);
}

void hv_SpectatorCamera::SetCameraEnabled(bool enabled) {
    if (engine::Camera* camera = GetComponent<engine::Camera>()) camera->setEnabled(enabled);
}

void hv_SpectatorCamera::OnUpdate() {
    using Input = hv_Game::Input;
    const float dt = engine::Time::deltaTime();
    rotationX += Input::GetAxisRaw("Mouse X") * cameraSensitivity * dt;
    rotationY += Input::GetAxisRaw("Mouse Y") * cameraSensitivity * dt;
    // Keeps the pitch between straight down and straight up, so the view cannot tip over
    // backwards.
    rotationY = engine::Mathf::Clamp(rotationY, -90.0f, 90.0f);
    engine::Transform& t = transform();
    // Pitch is applied inside yaw, so turning stays about the parent's up axis and adds no roll.
    t.setLocalRotation(Quaternion::AngleAxis(rotationX, Vector3::up()) *
                       Quaternion::AngleAxis(rotationY, Vector3::left()));

    float factor = 1.0f;
    if (Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift))
        factor = fastMoveFactor;
    else if (Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl))
        factor = slowMoveFactor;
    // With shift, 10 * 3 gives 30 m/s, or 0.6 m in a 0.02 s frame. Shift wins over control, and
    // climbing ignores the factor.
    const float speed = normalMoveSpeed * factor * dt;
    Vector3 position = t.position() + t.forward() * (speed * Input::GetAxisRaw("Vertical")) +
                       t.right() * (speed * Input::GetAxisRaw("Horizontal"));
    if (Input::GetKey(KeyCode::Q)) position += t.up() * (climbSpeed * dt);
    if (Input::GetKey(KeyCode::E)) position -= t.up() * (climbSpeed * dt);
    t.setPosition(position);

    if (Input::GetKeyDown(KeyCode::Space))
        engine::Cursor::setLockState(engine::Cursor::lockState() == engine::CursorLockMode::Locked
                                             ? engine::CursorLockMode::None
                                             : engine::CursorLockMode::Locked);
}

}  // namespace game

/*
 * Forwards the static input calls to the current world's InputSystem, which is created and
 * enrolled the first time one of them needs it. Queries read what that system stored at its last
 * BeginFrame sample and do not poll devices themselves. A system created in the middle of a frame
 * has therefore sampled nothing until the next BeginFrame.
 */
#include "engine/input/Input.h"

#include "engine/input/InputSystem.h"

namespace engine {

// Looked up on every call instead of cached, because the current world changes as several worlds
// are stepped in turn.
InputSystem& Input::system() { return World::current().System<InputSystem>(); }

float Input::GetAxis(std::string_view axisName) { return system().GetAxis(axisName); }
float Input::GetAxisRaw(std::string_view axisName) { return system().GetAxisRaw(axisName); }
bool Input::GetKey(KeyCode key) { return system().GetKey(key); }
bool Input::GetKeyDown(KeyCode key) { return system().GetKeyDown(key); }
bool Input::GetKeyUp(KeyCode key) { return system().GetKeyUp(key); }
bool Input::GetKey(std::string_view keyName) { return system().GetKey(keyName); }
bool Input::GetKeyDown(std::string_view keyName) { return system().GetKeyDown(keyName); }
bool Input::GetKeyUp(std::string_view keyName) { return system().GetKeyUp(keyName); }
bool Input::GetButton(std::string_view buttonName) { return system().GetButton(buttonName); }
bool Input::GetButtonDown(std::string_view buttonName) { return system().GetButtonDown(buttonName); }
bool Input::GetButtonUp(std::string_view buttonName) { return system().GetButtonUp(buttonName); }
// Mouse buttons share the key set with the keyboard, so the index becomes a KeyCode and takes the
// ordinary key query.
bool Input::GetMouseButton(int button) { return system().GetKey(MouseButtonKey(button)); }
bool Input::GetMouseButtonDown(int button) { return system().GetKeyDown(MouseButtonKey(button)); }
bool Input::GetMouseButtonUp(int button) { return system().GetKeyUp(MouseButtonKey(button)); }
Vector3 Input::mousePosition() { return system().mousePosition(); }
Vector2 Input::mouseScrollDelta() { return system().mouseScrollDelta(); }
int Input::touchCount() { return system().touchCount(); }
Touch Input::GetTouch(int index) { return system().GetTouch(index); }
bool Input::anyKey() { return system().anyKey(); }
bool Input::anyKeyDown() { return system().anyKeyDown(); }
void Input::ResetInputAxes() { system().ResetInputAxes(); }
// The system keeps shared ownership, so the source lives on after the caller drops its pointer.
void Input::AddSource(std::shared_ptr<InputSource> source) { system().AddSource(std::move(source)); }
bool Input::RemoveSource(const InputSource* source) { return system().RemoveSource(source); }
const InputMap& Input::map() { return system().map(); }
void Input::setMap(InputMap map) { system().setMap(std::move(map)); }

}  // namespace engine

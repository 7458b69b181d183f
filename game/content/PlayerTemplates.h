#pragma once
#include <memory>
#include <string>

namespace engine {
class AnimatorController;
class GameObject;
class World;
}  // namespace engine

namespace game {

/// Registers the player templates named by the settings asset (Player1, Player2; those names without one).
void RegisterPlayerTemplates(engine::World& world);

/// One player object named `name`: the root (networked view observing the player sync, the root set-up, the
/// collision capsule, an audio source, the weapons' holder PlayerWeaponHolder), the first-person rig (head
/// pitch, camera height, head, camera, head look target, the loadout manager with one weapon object per entry
/// of the weapon table, the arms, the weapon display PlayerWeaponHud) as the local-only objects, and the third-person
/// body (humanoid rig with its hit boxes and animator, the body animation and the third-person copy of each weapon in
/// the right hand) as the remote-only objects.
engine::GameObject& BuildPlayer(const std::string& name);

/// The third-person body's state machine: floats "Vertical", "Horizontal", "Speed", "Turn", bool "isGround",
/// ints "UpperState", "GunType", "HitType", trigger "Hit"; locomotion on layer 0, "RifleFire", "PistolFire",
/// "FireKnife" on layer 1, "Left Hit" and "Right Hit" on layer 2.
std::shared_ptr<const engine::AnimatorController> PlayerBodyController();

/// The hit reactions every third-person body plays on its layer 2: "Left Hit" and "Right Hit" on the upper body,
/// back to "Empty" when they end.
void AddHitsLayer(engine::AnimatorController& controller);

}  // namespace game

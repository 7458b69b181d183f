#pragma once
namespace engine {
class GameObject;
class HumanoidRig;
}  // namespace engine

namespace game {

class hv_BodyPartManager;
class hv_PlayerHealthManager;

/// What AddPlayerBody made.
struct PlayerBodyParts {
    hv_PlayerHealthManager* health = nullptr;
    hv_BodyPartManager* body = nullptr;
};

/// Gives a player root its health (hv_PlayerHealthManager, reused when present) and a third-person body:
/// a child "Body" with the humanoid rig, one hit-box shape with a kinematic ragdoll body per hit-box bone
/// (jointed to its parent bone's body), its hv_BodyPartManager with the hit boxes set up (head x10) and
/// linked to the health. For player template builders; runs inside the template's construction scope.
PlayerBodyParts AddPlayerBody(engine::GameObject& root, float height = 1.8f);
/// The same on a third-person body already built: `bodyObject` holds `rig`, of the given height.
PlayerBodyParts AddPlayerBody(engine::GameObject& root, engine::GameObject& bodyObject, engine::HumanoidRig& rig,
                              float height);

}  // namespace game

#pragma once
namespace engine {
class World;
}

namespace game {

/// Registers the player templates named by the settings asset (Player1, Player2): a networked view, a
/// capsule, and PlayerBodyIdentity, which names the body after its owner and tags it "Player" (the local one) or
/// "Remote". The player components (health, movement, weapons, sync) fill it in later.
void RegisterPlayerTemplates(engine::World& world);

}  // namespace game

#pragma once

namespace engine {
class World;
}

namespace game {

/// Registers "FireArea", the fire an incendiary leaves where it bursts: a trigger sphere with a repeating
/// hv_DamageArea that burns whoever stands in it for the fire's life time.
void RegisterFireArea(engine::World& world);

}  // namespace game

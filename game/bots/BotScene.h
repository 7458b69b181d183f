#pragma once

namespace engine {
class World;
}

namespace game {

/// Makes every map scene of the world hold the bots' managers: one object with the bot manager, the cover
/// registry and their scene view (BotManagerViewID), a cover point on each "cover" marker (its "crouch"
/// param sets Crouch), and the scene's update dispatcher when the scene has none yet. Returns the hook id
/// (engine::MapSceneHooks).
int InstallBotScene(engine::World& world);

}  // namespace game

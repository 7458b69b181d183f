#pragma once
namespace engine {
class World;
}

namespace game {

/// Registers the bot templates named by the settings asset (BotTeam1, BotTeam2): a root tagged "AI" with a
/// networked view streaming the agent, a capsule, a footstep source with two short clips, a navigation agent,
/// the bot agent and weapon, and the children "AimTarget" (what others aim at) and "FirePoint" (the muzzle).
void RegisterBotTemplates(engine::World& world);

}  // namespace game

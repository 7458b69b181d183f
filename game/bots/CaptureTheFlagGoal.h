#pragma once

namespace game {

class hv_AIShooterAgent;

/// What a bot of the master does in capture the flag: a carrier takes the enemy flag home, and a bot with no
/// enemy to fight takes its own dropped flag back, goes for the enemy flag, or chases whoever carries a flag.
/// It also touches the flags it reaches.
class CaptureTheFlagGoal {
public:
    /// Distance beyond a flag's touch volume at which a bot still reaches it, m.
    static constexpr float ReachMargin = 0.5f;

    /// Steers the bot; true when it chose the bot's way (the bot then skips its own chase and patrol).
    static bool Steer(hv_AIShooterAgent& bot, bool hasTarget);
    /// A capture-the-flag round is bound in this scene.
    static bool Active();
};

}  // namespace game

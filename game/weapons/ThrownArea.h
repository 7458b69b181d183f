#pragma once
#include <string>

#include "game/core/Enums.h"
#include "realtime/scene/NetworkPlayer.h"

namespace game {

/// Who threw a projectile: what a kill by its explosion, or by the area it leaves, is credited to. The thrower's
/// client fills it for its own throw, every other client from the remote weapon's owner, so every copy names
/// the same thrower.
struct ProjectileThrower {
    std::string name;               // nick name, or the bot's name
    realtime::NetworkPlayer actor;  // the throwing client (for a bot: the client simulating it)
    int viewID = 0;                 // the thrower's body (player or bot)
    bool isBot = false;
    Team botTeam = Team::All;
};

/// The burning area an incendiary projectile leaves where it bursts: implemented by the area's component and
/// found on the created object with GetComponent<ThrownArea>(). Told the thrower on every client, and whether
/// it is a network copy (whose ticks hurt only the local player of that client, in the thrower's name).
class ThrownArea {
public:
    virtual void SetThrower(const ProjectileThrower& thrower, bool isNetwork) = 0;

protected:
    ~ThrownArea() = default;
};

}  // namespace game

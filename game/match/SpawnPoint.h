#pragma once
#include "engine/scene/Behaviour.h"
#include "game/core/Enums.h"

namespace game {

/// A place where players and bots appear; registers itself with the scene's game manager when enabled.
class hv_SpawnPoint : public engine::Behaviour {
public:
    /// The side it serves: Team1, Team2, or any other value for everyone.
    Team m_Team = Team::All;
    /// Radius of the area around the point where a body is placed, m.
    float SpawnSpace = 1.0f;

protected:
    void OnEnable() override;
};

}  // namespace game

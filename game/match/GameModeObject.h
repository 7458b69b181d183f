#pragma once
#include "game/core/Enums.h"
#include "game/network/NetworkHelper.h"

namespace game {

/// Keeps its scene object active only in rooms of its game mode (inactive outside rooms).
class hv_GameModeObject : public hv_NetworkHelper {
public:
    GameMode m_GameMode = GameMode::FFA;

protected:
    void Awake() override;
};

}  // namespace game

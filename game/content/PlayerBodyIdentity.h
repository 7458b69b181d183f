#pragma once
#include "game/network/NetworkHelper.h"

namespace game {

/// The root of a player body: at creation it takes its owner's nick name as its object name and the tag
/// "Player" (the local player's own body) or "Remote"; a remote copy is then announced to the actor registry,
/// and its destruction announced again.
class PlayerBodyIdentity : public hv_NetworkHelper {
protected:
    void Awake() override;
    void OnDestroy() override;

private:
    bool m_announced = false;
};

}  // namespace game

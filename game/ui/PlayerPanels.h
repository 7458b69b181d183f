#pragma once
#include "game/ui/UIReferences.h"

namespace game {

/// Builds the player's panels of the in-match interface into the hub's slots: the kill-feed panel and the
/// local-kill panel with its individual widget ("KillFeed"), the health text, bar, damage overlay and spawn
/// counter ("Health"), the hit marker ("HitMarker") and the damage indicator ("DamageIndicator").
void BuildPlayerPanels(hv_UIReferences::Widgets& widgets);

}  // namespace game

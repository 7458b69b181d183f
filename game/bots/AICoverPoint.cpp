/*
 * Enters each cover point in its scene's registry as it awakes.
 */
#include "game/bots/AICoverPoint.h"

#include "engine/scene/GameObject.h"
#include "game/bots/AICovertPointManager.h"

namespace game {

void hv_AICoverPoint::Awake() { hv_AICovertPointManager::Register(*this); }

}  // namespace game

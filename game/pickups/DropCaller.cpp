/*
 * Waits out the delay in a coroutine that SetUp starts, then raises the air-kit event and destroys
 * its object.
 */
#include "game/pickups/DropCaller.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "game/core/EventHandler.h"

namespace game {

void hv_DropCaller::SetUp(int kitToCall, float delay) {
    KitID = kitToCall;
    StartCoroutine(Call(delay));
}

engine::Routine hv_DropCaller::Call(float delay) {
    co_await engine::WaitForSeconds(delay);
    // Read after the wait, so the event carries the resting place, not the throwing point.
    const engine::Vector3 position = transform().position();
    hv_EventHandler::KitAirEvent(position, KitID);
    if (!DestroyEffect.empty()) engine::Instantiate(DestroyEffect, position, engine::Quaternion::identity());
    engine::Destroy(gameObject());
}

}  // namespace game

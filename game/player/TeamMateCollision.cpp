/*
 * Turns collision between the local player's capsule and a remote copy's colliders off and on
 * again, remembering the capsule and the boxes it ignores, so that repeated calls add just the new
 * pairs and a later call can undo those made.
 */
#include "game/player/TeamMateCollision.h"

#include <algorithm>

#include "engine/physics/Physics.h"
#include "game/player/FirstPersonController.h"

namespace game {

void TeamMateCollision::TeamMate(engine::Collider* copyCapsule, const std::vector<engine::Collider*>& hitBoxes) {
    if (copyCapsule) copyCapsule->setEnabled(false);
    const hv_FirstPersonController* local = hv_FirstPersonController::Local();
    engine::CharacterController* capsule = local ? local->characterController() : nullptr;
    // A changed or vanished capsule drops the old pairs first, since the list is valid for one
    // capsule.
    if (capsule != m_localCapsule.get()) {
        Undo();
        if (capsule) m_localCapsule = engine::Ref(*capsule);
    }
    if (!capsule) return;
    for (engine::Collider* box : hitBoxes) {
        if (!box || box == copyCapsule) continue;
        const bool made = std::any_of(m_ignored.begin(), m_ignored.end(),
                                      [box](const engine::Ref<engine::Collider>& c) { return c.get() == box; });
        if (made) continue;
        engine::Physics::IgnoreCollision(*capsule, *box, true);
        m_ignored.emplace_back(*box);
    }
}

void TeamMateCollision::Enemy(engine::Collider* copyCapsule, bool dead) {
    Undo();
    if (copyCapsule && !dead) copyCapsule->setEnabled(true);
}

void TeamMateCollision::Undo() {
    // Without the old capsule there is no pair to restore, but the list is still emptied so that
    // the next capsule gets its own.
    if (engine::CharacterController* capsule = m_localCapsule.get()) {
        for (const engine::Ref<engine::Collider>& box : m_ignored)
            if (engine::Collider* c = box.get()) engine::Physics::IgnoreCollision(*capsule, *c, false);
    }
    m_ignored.clear();
    m_localCapsule.reset();
}

}  // namespace game

#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/physics/CharacterController.h"

namespace game {

/// How one remote copy's colliders meet the local player's capsule. A team mate's copy does not block the local
/// player: its own capsule is switched off and the local capsule ignores its hit-box colliders. The ignore pairs
/// belong to one local capsule and are made again whenever that capsule changes (the local player respawned, or
/// had no body yet when the copy first looked). An enemy's copy gets its capsule back (unless it is dead) and the
/// pairs are undone. Held by the copy's player sync, which calls TeamMate() or Enemy() every frame.
class TeamMateCollision {
public:
    void TeamMate(engine::Collider* copyCapsule, const std::vector<engine::Collider*>& hitBoxes);
    void Enemy(engine::Collider* copyCapsule, bool dead);
    /// The local capsule the pairs are made for now; null when there are none.
    engine::CharacterController* localCapsule() const { return m_localCapsule.get(); }
    int ignoredCount() const { return static_cast<int>(m_ignored.size()); }

private:
    void Undo();

    engine::Ref<engine::CharacterController> m_localCapsule;
    std::vector<engine::Ref<engine::Collider>> m_ignored;
};

}  // namespace game

#pragma once
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class Collider;
class GameObject;
class Transform;
}  // namespace engine

namespace game {

/// A climbable ladder. Its object's forward axis points up the ladder (the climbing direction); two child trigger
/// volumes, whose forward axes face the ladder, catch the player: the bottom one starts and ends a climb from
/// below, the top one ends a climb at the top (snapping the player onto the top) or starts one downwards.
/// Points: 0 bottom, 1 middle (where a climb down starts), 2 top (where a climb up ends).
class hv_Ladder : public engine::Behaviour {
public:
    static constexpr std::string_view TopColName = "TopTrigger";
    static constexpr std::string_view BottomColName = "BottomTrigger";
    /// Seconds after the top is reached or the player jumps off during which the ladder catches nobody.
    static constexpr float ReuseDelay = 1.5f;

    std::vector<engine::Ref<engine::Transform>> Points;
    engine::Ref<engine::Collider> TopCollider;
    engine::Ref<engine::Collider> BottomCollider;
    bool HasPending = false;  // a snap to the current point is due
    int CurrentPoint = 0;
    engine::Ref<engine::Transform> InsertionPoint;  // the trigger last entered
    double LastTime = -1e9;                         // s, game time of the last top arrival or jump-off

    void SetToTop();
    void ToBottom();
    void ToMiddle();
    void JumpOut();
    /// World position of the current point (the ladder's own position when the point is missing).
    engine::Vector3 GetCurrent() const;
    /// More than ReuseDelay seconds since LastTime.
    bool CanUse() const;

    /// Builds a ladder on `object`, whose position is the foot of the ladder on the climber's side and whose
    /// forward axis points up: a ladder `height` m tall and `width` m wide, its face `depth` m beyond the
    /// object along the climber's facing (the object's -up axis). Adds the points and the two triggers.
    static hv_Ladder& Build(engine::GameObject& object, float height, float width, float depth);

protected:
    void Awake() override;
};

}  // namespace game

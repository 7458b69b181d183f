#include "game/player/Ladder.h"

#include <algorithm>
#include <string>

#include "engine/physics/BoxCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace game {

namespace {

// Where a standing player's root (the capsule's centre, 1 m above the feet) is put on the ladder and on top.
constexpr float StandingRootHeight = 1.1f;  // m above the surface, a little above the capsule's half height
constexpr float ClimbGap = 0.6f;            // m from the ladder's face to the climber's centre
constexpr float TopStepIn = 1.2f;           // m beyond the ladder's face where a climb up ends

engine::Transform& AddPoint(engine::Transform& parent, const std::string& name, const engine::Vector3& position) {
    engine::GameObject& point = engine::GameObject::Create(name);
    point.transform().SetParent(&parent);
    point.transform().setPosition(position);
    return point.transform();
}

engine::BoxCollider& AddTrigger(engine::Transform& parent, std::string_view name, const engine::Vector3& center,
                                const engine::Quaternion& facing, const engine::Vector3& size) {
    engine::GameObject& trigger = engine::GameObject::Create(std::string(name));
    trigger.transform().SetParent(&parent);
    trigger.transform().SetPositionAndRotation(center, facing);
    auto& box = trigger.AddComponent<engine::BoxCollider>();
    box.setSize(size);
    box.setIsTrigger(true);
    return box;
}

}  // namespace

void hv_Ladder::Awake() {
    if (engine::Collider* top = TopCollider.get()) top->gameObject().setName(std::string(TopColName));
    if (engine::Collider* bottom = BottomCollider.get()) bottom->gameObject().setName(std::string(BottomColName));
}

void hv_Ladder::SetToTop() {
    LastTime = engine::Time::time();
    CurrentPoint = 2;
    HasPending = true;
}

void hv_Ladder::ToBottom() {
    CurrentPoint = 0;
    HasPending = true;
}

void hv_Ladder::ToMiddle() {
    CurrentPoint = 1;
    HasPending = true;
}

void hv_Ladder::JumpOut() { LastTime = engine::Time::time(); }

engine::Vector3 hv_Ladder::GetCurrent() const {
    if (CurrentPoint >= 0 && CurrentPoint < static_cast<int>(Points.size())) {
        if (const engine::Transform* point = Points[static_cast<size_t>(CurrentPoint)].get()) return point->position();
    }
    return transform().position();
}

bool hv_Ladder::CanUse() const { return engine::Time::time() - LastTime > ReuseDelay; }

hv_Ladder& hv_Ladder::Build(engine::GameObject& object, float height, float width, float depth) {
    engine::Transform& t = object.transform();
    const engine::Vector3 up = engine::Vector3::up();
    engine::Vector3 facing = -t.up();
    facing.y = 0.0f;
    if (facing.sqrMagnitude() < 1e-6f) facing = engine::Vector3(t.forward().x, 0.0f, t.forward().z);
    facing = facing.sqrMagnitude() < 1e-6f ? engine::Vector3::forward() : facing.normalized();
    const engine::Quaternion facingRotation = engine::Quaternion::LookRotation(facing);
    height = std::max(height, 0.5f);
    width = std::max(width, 0.2f);

    const engine::Vector3 foot = t.position();
    const engine::Vector3 climb = foot + facing * (depth - ClimbGap);
    // The middle point keeps the climber clear of both triggers.
    const float middle = std::max(StandingRootHeight + 0.9f, height - 1.3f);

    auto& ladder = object.AddComponent<hv_Ladder>();
    ladder.Points = {
            engine::Ref<engine::Transform>(AddPoint(t, "Bottom", climb + up * StandingRootHeight)),
            engine::Ref<engine::Transform>(AddPoint(t, "Middle", climb + up * middle)),
            engine::Ref<engine::Transform>(
                    AddPoint(t, "Top", foot + facing * (depth + TopStepIn) + up * (height + StandingRootHeight))),
    };
    // Bottom: the floor in front of the ladder, up to knee height. Top: above the ladder's upper end, from the
    // climber's side to just over the top.
    const float bottomDepth = 1.2f;
    ladder.BottomCollider = engine::Ref<engine::Collider>(
            AddTrigger(t, BottomColName, foot + facing * (depth - bottomDepth * 0.5f) + up * 0.3f, facingRotation,
                       {width, 0.6f, bottomDepth}));
    const float topNear = depth - ClimbGap - 0.3f;
    const float topFar = depth + 0.5f;
    ladder.TopCollider = engine::Ref<engine::Collider>(
            AddTrigger(t, TopColName, foot + facing * ((topNear + topFar) * 0.5f) + up * (height + 0.8f),
                       facingRotation, {width, 1.2f, topFar - topNear}));
    return ladder;
}

}  // namespace game

#pragma once
// A local player with the first-person controller on a 60 x 60 floor (top at y = 0), the update dispatcher, a
// scripted input source and a health that records what it is handed. Scene pieces are added by the caller's
// `scene` function inside the same construction scope.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/physics/Physics.h"
#include "game/core/UpdateManager.h"
#include "game/player/FirstPersonController.h"
#include "game/weapons/Damageable.h"
#include "tests/support/TestWorld.h"

namespace movementtest {

using engine::GameObject;
using engine::KeyCode;
using engine::Vector3;

/// The player's health as far as the movement is concerned: every damage record handed to it.
class RecordingHealth : public engine::Behaviour, public game::Damageable {
public:
    std::vector<game::DamageData> hits;
    void GetDamage(const game::DamageData& data) override { hits.push_back(data); }
    game::Team DamageTeam() const override { return game::Team::All; }
    float Total() const {
        float sum = 0.0f;
        for (const game::DamageData& d : hits) sum += d.Damage;
        return sum;
    }
};

inline engine::BoxCollider& MakeBlock(const std::string& name, Vector3 center, Vector3 size,
                                      const std::string& tag = "Untagged") {
    GameObject& o = GameObject::Create(name);
    o.transform().setPosition(center);
    o.setTag(tag);
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.setSize(size);
    return box;
}

struct RigOptions {
    Vector3 spawn{0.0f, 1.1f, 0.0f};  // root position (the capsule's centre: 1 m above the feet)
    float yaw = 0.0f;                 // degrees; 0 faces +z
    bool isMobile = true;
    std::string floorTag = "Untagged";
    float dt = hvtest::TestWorld::DefaultDt;  // frame time of Until (physics steps stay 0.02 s)
};

class MovementRig {
public:
    explicit MovementRig(const std::function<void()>& scene = {}, RigOptions options = {}) : dt(options.dt) {
        engine::Input::AddSource(input);
        tw->BeginConstruction();
        GameObject::Create("UpdateManager").AddComponent<game::hv_UpdateManager>();
        MakeBlock("Floor", {0.0f, -0.5f, 0.0f}, {60.0f, 1.0f, 60.0f}, options.floorTag);
        if (scene) scene();
        root = &GameObject::Create("Player");
        root->setTag("Player");
        root->transform().SetPositionAndRotation(options.spawn, engine::Quaternion::Euler(0.0f, options.yaw, 0.0f));
        controller = &game::AddFirstPersonController(*root);
        controller->isMobile = options.isMobile;
        health = &root->AddComponent<RecordingHealth>();
        tw->EndConstruction();
        // The first landing of a life never hurts; settle onto the ground first, and past the time between jumps.
        tw.StepUntil([this] { return controller->haslanding && controller->isGrounded(); }, 3.0);
        tw.StepSeconds(1.0);
    }

    Vector3 Position() const { return root->transform().position(); }
    float Height() const { return Position().y; }
    void Axes(float horizontal, float vertical) {
        input->SetAxis("Horizontal", horizontal);
        input->SetAxis("Vertical", vertical);
    }
    void Stop() { Axes(0.0f, 0.0f); }
    /// Steps until `done` or `seconds` pass; true when `done` was met.
    bool Until(const std::function<bool()>& done, double seconds = 5.0) { return tw.StepUntil(done, seconds, dt); }

    float dt = hvtest::TestWorld::DefaultDt;
    hvtest::TestWorld tw;
    std::shared_ptr<engine::ScriptedInputSource> input = std::make_shared<engine::ScriptedInputSource>();
    GameObject* root = nullptr;
    game::hv_FirstPersonController* controller = nullptr;
    RecordingHealth* health = nullptr;
};

}  // namespace movementtest

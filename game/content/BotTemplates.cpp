#include "game/content/BotTemplates.h"

#include "engine/Engine.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/CapsuleCollider.h"
#include "game/bots/AIShooterAgent.h"
#include "game/bots/AIShooterWeapon.h"
#include "game/core/GameData.h"
#include "realtime/scene/NetworkView.h"

namespace game {

namespace {

constexpr float BotRadius = 0.4f;
constexpr float BotHeight = 1.8f;
constexpr float BotSpeed = 5.0f;  // m/s, the agent's defaultSpeed

engine::GameObject& Child(engine::GameObject& root, const char* name, const engine::Vector3& local) {
    engine::GameObject& child = engine::GameObject::Create(name);
    child.transform().SetParent(&root.transform(), false);
    child.transform().setLocalPosition(local);
    return child;
}

engine::GameObject& BuildBot(const std::string& name) {
    engine::GameObject& root = engine::GameObject::Create(name);
    root.setTag("AI");
    auto& view = root.AddComponent<realtime::NetworkView>();
    auto& capsule = root.AddComponent<engine::CapsuleCollider>();
    capsule.setRadius(BotRadius);
    capsule.setHeight(BotHeight);
    capsule.setCenter(engine::Vector3(0.0f, BotHeight / 2.0f, 0.0f));  // the root stands on the ground
    auto& nav = root.AddComponent<engine::NavMeshAgent>();
    nav.setRadius(BotRadius);
    nav.setHeight(BotHeight);
    nav.setSpeed(BotSpeed);
    nav.setAcceleration(16.0f);
    nav.setAngularSpeed(360.0f);
    engine::GameObject& aim = Child(root, "AimTarget", engine::Vector3(0.0f, 1.3f, 0.0f));
    engine::GameObject& muzzle = Child(root, "FirePoint", engine::Vector3(0.0f, 1.5f, 0.4f));
    auto& weapon = root.AddComponent<hv_AIShooterWeapon>();
    weapon.FirePointRef = muzzle.transform();
    auto& steps = root.AddComponent<engine::AudioSource>();
    steps.setPlayOnAwake(false);
    steps.setSpatialBlend(1.0f);
    auto& agent = root.AddComponent<hv_AIShooterAgent>();
    agent.AimTarget = aim.transform();
    agent.FootStepSource = steps;
    agent.FootSteps = {engine::AudioClip::Tone("BotStep1", 85.0f, 0.08f),
                       engine::AudioClip::Tone("BotStep2", 110.0f, 0.08f)};
    view.AddObserved(agent);
    return root;
}

}  // namespace

void RegisterBotTemplates(engine::World& world) {
    engine::World::Scope scope(world);
    const hv_GameData* data = hv_GameData::Instance();
    for (const std::string& name : {data && !data->BotTeam1.empty() ? data->BotTeam1 : std::string("BotTeam1"),
                                    data && !data->BotTeam2.empty() ? data->BotTeam2 : std::string("BotTeam2")})
        world.templates().Register(name, [name](engine::World&) -> engine::GameObject& { return BuildBot(name); });
}

}  // namespace game

/*
 * Registers two bot templates whose factories assemble a complete bot in code. BuildBot creates
 * the networked root with its collider, navigation, weapon, health and agent, and BuildModel adds
 * the animated model and the head hit box. The components are wired by reference to each other and
 * to child transforms, so whatever is referred to is created first. Names and weapon figures come
 * from the game data, with fallback names when there is none.
 */
#include "game/content/BotTemplates.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"
#include "game/bots/AIAnimation.h"
#include "game/bots/AIHitBox.h"
#include "game/bots/AIShooterAgent.h"
#include "game/bots/AIShooterHealth.h"
#include "game/bots/AIShooterWeapon.h"
#include "game/content/PlayerTemplates.h"
#include "game/core/GameData.h"
#include "realtime/scene/NetworkView.h"

namespace game {

namespace {

constexpr float BotRadius = 0.4f;
constexpr float BotHeight = 1.8f;
constexpr float BotSpeed = 5.0f;       // m/s, the agent's defaultSpeed
constexpr float BotBodyHeight = 1.4f;  // the capsule ends below the head box
constexpr float HeadRadius = 0.22f;

/// The bot's animator: locomotion from the speed, the weapon's upper-body states, the hit reactions on
/// layer 2 and the grenade throw.
std::shared_ptr<const engine::AnimatorController> BotBodyController() {
    using engine::AnimatorConditionMode;
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->name = "BotBody";
    for (const char* name : {"Vertical", "Horizontal", "Speed", "Turn"}) controller->AddFloat(name);
    controller->AddBool("isGround", true);
    controller->AddBool("Crouch", false);
    controller->AddInt("UpperState");
    controller->AddInt("GunType", static_cast<int>(GunType::Machinegun));
    controller->AddTrigger("Grenade");
    engine::AnimatorControllerLayer& base = controller->AddLayer("Base");
    engine::AnimatorState& locomotion = base.AddState("Locomotion", 1.0f, true);
    // The last threshold equals BotSpeed, so a bot at full speed runs. A speed of 4 lies halfway
    // between Walk at 3 and Run at 5.
    locomotion.blendTree =
            engine::BlendTree1D{"Speed", {{"Idle", 1.0f, 0.0f}, {"Walk", 1.0f, 3.0f}, {"Run", 0.7f, 5.0f}}};
    base.AddState("Crouch Idle", 1.0f, true);
    // Crouching can interrupt whichever base state is playing; the way back leads only to
    // Locomotion, once the flag is cleared.
    base.AddAnyStateTransition("Crouch Idle").AddCondition(AnimatorConditionMode::If, "Crouch");
    base.AddTransition("Crouch Idle", "Locomotion").AddCondition(AnimatorConditionMode::IfNot, "Crouch");
    engine::AnimatorControllerLayer& upper = controller->AddLayer("UpperBody");
    upper.mask = engine::AnimatorLayerMask::UpperBody;
    upper.AddState("Empty", 1.0f, true);
    upper.AddState("Throw", 0.7f);
    upper.AddAnyStateTransition("Throw").AddCondition(AnimatorConditionMode::If, "Grenade");
    // No condition here: the throw plays out and then returns to Empty by itself.
    upper.AddTransition("Throw", "Empty").hasExitTime = true;
    // Must stay the third layer added, after Base (0) and UpperBody (1), because the hit reactions
    // are expected at index 2.
    AddHitsLayer(*controller);
    return controller;
}

engine::GameObject& Child(engine::GameObject& root, const char* name, const engine::Vector3& local);

/// The model under the root: its animator, the head hit box above the body's capsule and the bot's animation.
/// The capsule and the head are the bot's ragdoll: one body that falls as a whole (hv_AIAnimation::Ragdolled).
void BuildModel(engine::GameObject& root, hv_AIShooterHealth& health) {
    engine::GameObject& model = Child(root, "Model", engine::Vector3::zero());
    model.AddComponent<engine::Animator>().setRuntimeAnimatorController(BotBodyController());
    model.AddComponent<hv_AIAnimation>();
    engine::GameObject& head = Child(root, "Head", engine::Vector3(0.0f, BotBodyHeight + HeadRadius, 0.0f));
    head.setTag("AI");
    head.AddComponent<engine::SphereCollider>().setRadius(HeadRadius);
    auto& box = head.AddComponent<hv_AIHitBox>();
    // Ties the head to the health component on the root, which is why BuildBot adds that component
    // before it calls BuildModel.
    box.AI = health;
    box.isHead = true;
}

/// The bot's weapons: the table's rifle, burst rifle and SMG, fired at a bot's slower pace.
std::vector<AIWeapon> BotWeapons(engine::Transform& muzzle) {
    std::vector<AIWeapon> weapons;
    const hv_GameData* data = hv_GameData::Instance();
    for (const char* name : {"Assault Rifle", "Burst Rifle", "SMG"}) {
        // Without game data, or for a name the table lacks, the weapon is skipped. The list can
        // therefore be shorter than three entries, or empty.
        const int id = data ? data->GetWeaponID(name) : -1;
        if (id < 0) continue;
        const hv_GunInfo& record = data->GetWeapon(id);
        AIWeapon weapon;
        weapon.Name = record.Name;
        weapon.GunID = id;
        weapon.Bullets = 30;
        // Three times the table's interval, but at least 0.3: a FireRate of 0.15 gives 0.45, while
        // 0.08 would give 0.24 and is raised to 0.3.
        weapon.AttackRate = std::max(0.3f, record.FireRate * 3.0f);
        weapon.Damage = static_cast<float>(record.Damage);
        weapon.FirePoint = muzzle;
        weapons.push_back(weapon);
    }
    return weapons;
}

// Parents the new object without keeping its world position, then places it, so `local` is an
// offset from the root.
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
    capsule.setHeight(BotBodyHeight);
    capsule.setCenter(engine::Vector3(0.0f, BotBodyHeight / 2.0f, 0.0f));  // the root stands on the ground
    auto& nav = root.AddComponent<engine::NavMeshAgent>();
    nav.setRadius(BotRadius);
    // Taller than the capsule, so that navigation allows for the head as well as the body.
    nav.setHeight(BotHeight);
    nav.setSpeed(BotSpeed);
    nav.setAcceleration(16.0f);
    nav.setAngularSpeed(360.0f);
    engine::GameObject& aim = Child(root, "AimTarget", engine::Vector3(0.0f, 1.3f, 0.0f));
    // At 0.4 forward the muzzle sits at the capsule's radius, level with the front of the body
    // rather than inside it.
    engine::GameObject& muzzle = Child(root, "FirePoint", engine::Vector3(0.0f, 1.5f, 0.4f));
    auto& weapon = root.AddComponent<hv_AIShooterWeapon>();
    weapon.FirePointRef = muzzle.transform();
    // Copies the weapon figures when the bot is built, not when the template is registered.
    weapon.m_AIWeapons = BotWeapons(muzzle.transform());
    weapon.Grenade = "FragGrenade";
    auto& health = root.AddComponent<hv_AIShooterHealth>();
    BuildModel(root, health);
    auto& steps = root.AddComponent<engine::AudioSource>();
    // The source must stay silent when the bot appears; a spatial blend of 1 makes the steps fully
    // positional.
    steps.setPlayOnAwake(false);
    steps.setSpatialBlend(1.0f);
    auto& agent = root.AddComponent<hv_AIShooterAgent>();
    agent.AimTarget = aim.transform();
    agent.FootStepSource = steps;
    agent.FootSteps = {engine::AudioClip::Tone("BotStep1", 85.0f, 0.08f),
                       engine::AudioClip::Tone("BotStep2", 110.0f, 0.08f)};
    // Puts the agent on the view's observed list, so the view streams the agent's state over the
    // network.
    view.AddObserved(agent);
    return root;
}

}  // namespace

void RegisterBotTemplates(engine::World& world) {
    // Entered before the game data is looked up, so that the lookup happens with this world
    // current.
    engine::World::Scope scope(world);
    const hv_GameData* data = hv_GameData::Instance();
    // A missing settings asset or an empty team name falls back to "BotTeam1" or "BotTeam2". The
    // factory captures its name by value because the strings in this list are gone once the loop
    // ends.
    for (const std::string& name : {data && !data->BotTeam1.empty() ? data->BotTeam1 : std::string("BotTeam1"),
                                    data && !data->BotTeam2.empty() ? data->BotTeam2 : std::string("BotTeam2")})
        world.templates().Register(name, [name](engine::World&) -> engine::GameObject& { return BuildBot(name); });
}

}  // namespace game

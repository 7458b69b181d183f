/*
 * Assembles a complete player in code and registers it under two template names. BuildPlayer is
 * the centre: one helper makes the first-person rig, another the third-person body, and both
 * return structs of pointers that are needed only while the components are wired together. The
 * weapons are then hung on both halves and the network sync, the settings and the weapon holder
 * receive their references. The order of the steps matters, because a reference can be made only
 * once its target exists. The animator controller is built apart from the object tree, with its
 * hit layer as a separate function that other bodies can use too.
 */
#include "game/content/PlayerTemplates.h"

#include "engine/Engine.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/HumanoidRig.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/cameras/CameraShaker.h"
#include "game/cameras/KillCam.h"
#include "game/cameras/ShakePresets.h"
#include "game/content/WeaponObjects.h"
#include "game/core/GameData.h"
#include "game/player/FirstPersonController.h"
#include "game/player/FootStepsLibrary.h"
#include "game/player/PlayerAnimations.h"
#include "game/player/PlayerBodyBuilder.h"
#include "game/player/PlayerHealthManager.h"
#include "game/player/PlayerLayers.h"
#include "game/player/PlayerNetwork.h"
#include "game/player/PlayerSettings.h"
#include "game/player/PlayerWeaponHolder.h"
#include "game/player/PlayerWeaponHud.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunManager.h"
#include "game/weapons/Recoil.h"
#include "game/weapons/RemoteWeapon.h"
#include "game/weapons/ShotNetworkSync.h"
#include "game/weapons/WeaponBob.h"
#include "game/weapons/WeaponSway.h"
#include "realtime/scene/NetworkView.h"

namespace game {

namespace {

using engine::AnimatorConditionMode;
using engine::GameObject;
using engine::Vector3;

constexpr float BodyHeight = 1.8f;          // m; the root sits at the capsule's centre
// With the root 0.9 m above the soles, half of BodyHeight, this puts the eyes at 1.6 m.
constexpr float StandingEyeHeight = 0.7f;   // m above the root
constexpr float LookTargetDistance = 2.0f;  // m ahead of the eyes

// The position is set after parenting, so it is an offset from the parent whatever the parenting
// itself did to it.
GameObject& Child(GameObject& parent, const std::string& name, Vector3 localPosition = Vector3::zero()) {
    GameObject& child = GameObject::Create(name);
    child.transform().SetParent(&parent.transform());
    child.transform().setLocalPosition(localPosition);
    return child;
}

std::shared_ptr<hv_FootStepsLibrary> BodyFootSteps() {
    auto library = std::make_shared<hv_FootStepsLibrary>();
    auto pair = [](const char* surface, float hz) {
        return hv_FootStepsLibrary::ClipList{engine::AudioClip::Tone(std::string(surface) + "Step1", hz, 0.12f),
                                             engine::AudioClip::Tone(std::string(surface) + "Step2", hz * 1.1f, 0.12f)};
    };
    library->m_FootstepSounds = pair("Ground", 180.0f);
    library->DirtStepSounds = pair("Dirt", 150.0f);
    library->WatertepSounds = pair("Water", 320.0f);
    library->MetalStepSounds = pair("Metal", 520.0f);
    return library;
}

// Pointers into the freshly built tree, null until BuildFirstPerson fills them. They own nothing
// and spare BuildPlayer a search of the tree by name.
struct FirstPersonRig {
    GameObject* objects = nullptr;
    GameObject* cameraRoot = nullptr;
    GameObject* heatRoot = nullptr;
    GameObject* head = nullptr;
    engine::Camera* camera = nullptr;
    engine::Transform* lookTarget = nullptr;
    hv_GunManager* gunManager = nullptr;
    engine::Transform* weaponHolder = nullptr;
};

// Builds the owner's view of the player under the single node LocalObjects, so the settings can
// refer to all of it at once. It also fills `hands`, which is the settings component's own arm
// data, so that component has to exist before the call.
FirstPersonRig BuildFirstPerson(GameObject& root, HandsLocal_& hands) {
    FirstPersonRig rig;
    GameObject& objects = Child(root, "LocalObjects");
    rig.objects = &objects;
    // Three nodes, three writers: the crouch moves CameraRoot, the mouse look pitches HeatRoot, the head bob
    // moves Head.
    GameObject& cameraRoot = Child(objects, "CameraRoot", Vector3(0.0f, StandingEyeHeight, 0.0f));
    // The nesting makes the movements add up: everything below Head inherits the crouch height,
    // the pitch and the bob, while each writer sets only its own node and cannot overwrite
    // another's value.
    GameObject& heatRoot = Child(cameraRoot, "HeatRoot");
    GameObject& head = Child(heatRoot, "Head");
    rig.cameraRoot = &cameraRoot;
    rig.heatRoot = &heatRoot;
    rig.head = &head;
    GameObject& camera = Child(head, "PlayerCamera");
    rig.camera = &camera.AddComponent<engine::Camera>();
    camera.AddComponent<engine::AudioListener>();
    // The shaker moves only the camera; the recoil puts its pivot above the head, so each kick raises the
    // camera (the aim) and the weapons together.
    camera.AddComponent<hv_CameraShaker>();
    head.AddComponent<hv_Recoil>();
    // A sibling of Head rather than a child, so the target follows the crouch and the pitch but
    // not the head bob.
    rig.lookTarget = &Child(heatRoot, "HeatTarget", Vector3(0.0f, 0.0f, LookTargetDistance)).transform();

    objects.AddComponent<PlayerWeaponHud>();
    GameObject& holder = Child(head, "WeaponHolder");
    holder.AddComponent<engine::AudioSource>();
    holder.AddComponent<hv_WeaponBob>();
    holder.AddComponent<hv_WeaponSway>();
    rig.gunManager = &holder.AddComponent<hv_GunManager>();
    // The result of GetComponent is dereferenced without a check, so the audio source has to be
    // added to the holder before this line.
    rig.gunManager->ASource = engine::Ref<engine::AudioSource>(*holder.GetComponent<engine::AudioSource>());
    rig.gunManager->TrowPoint =
            engine::Ref<engine::Transform>(Child(holder, "TrowPoint", Vector3(0, 0, 1)).transform());
    rig.weaponHolder = &holder.transform();

    // Each player object gets its own arm materials, so the spawn flash of one never tints another.
    hands.SlevesMat = engine::Material::Create("Sleeves");
    hands.GlovesMat = engine::Material::Create("Gloves");
    hands.SlevesTeam1 = "textures/sleeves_team1";
    hands.GlovesTeam1 = "textures/gloves_team1";
    hands.SlevesTeam2 = "textures/sleeves_team2";
    hands.GlovesTeam2 = "textures/gloves_team2";
    GameObject& arms = Child(head, "Arms", Vector3(0.0f, -0.25f, 0.3f));
    auto& renderer = arms.AddComponent<engine::MeshRenderer>();
    renderer.setPrimitive(engine::PrimitiveType::Capsule);
    // The order gives the material slots: sleeves are 0, gloves are 1.
    renderer.setSharedMaterials({hands.SlevesMat, hands.GlovesMat});
    hands.AimPositionReference = engine::Ref<GameObject>(Child(head, "AimPosition", Vector3(0, -0.1f, 0.3f)));
    return rig;
}

struct ThirdPersonBody {
    GameObject* objects = nullptr;
    GameObject* model = nullptr;
    hv_PlayerAnimations* animations = nullptr;
    engine::HumanoidRig* rig = nullptr;
    engine::Transform* weaponRoot = nullptr;  // the third-person weapons, in the right hand
};

// Builds what other players see, under the single node RemoteObjects. The animator is added before
// the animation component, which is handed a reference to it.
ThirdPersonBody BuildThirdPerson(GameObject& root) {
    ThirdPersonBody body;
    GameObject& objects = Child(root, "RemoteObjects");
    body.objects = &objects;
    // The root is at the capsule's centre, so the model is lowered by half its height, 0.9 m, to
    // bring its feet to the capsule's bottom.
    GameObject& model = Child(objects, "Body", Vector3(0.0f, -BodyHeight * 0.5f, 0.0f));
    body.model = &model;
    body.rig = &engine::HumanoidRig::Build(model, BodyHeight);
    auto& animator = model.AddComponent<engine::Animator>();
    animator.setRuntimeAnimatorController(PlayerBodyController());
    body.animations = &model.AddComponent<hv_PlayerAnimations>();
    body.animations->m_animator = engine::Ref<engine::Animator>(animator);
    body.animations->FootStepLibrary = BodyFootSteps();
    // A rig without a right hand bone still works: the weapons then hang from the model itself, so
    // weaponRoot is set in both cases.
    engine::Transform* hand = body.rig->GetBone(engine::HumanBodyBones::RightHand);
    body.weaponRoot = &Child(hand ? hand->gameObject() : model, "NetGuns").transform();
    return body;
}

}  // namespace

// Makes a new controller on each call. The layers take their indices from the order in which they
// are added, so Base, UpperBody and Hits must keep this sequence for code that addresses them by
// number.
std::shared_ptr<const engine::AnimatorController> PlayerBodyController() {
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->name = "PlayerBody";
    for (const char* name : {"Vertical", "Horizontal", "Speed", "Turn"}) controller->AddFloat(name);
    // Starts true, because the any-state transition below would otherwise send a new body into Air
    // Fall before anything has set the parameter.
    controller->AddBool("isGround", true);
    controller->AddInt("UpperState");
    controller->AddInt("GunType", static_cast<int>(GunType::Machinegun));
    controller->AddInt("HitType");
    controller->AddTrigger("Hit");

    engine::AnimatorControllerLayer& base = controller->AddLayer("Base");
    engine::AnimatorState& locomotion = base.AddState("Locomotion", 1.0f, true);
    // The last number of each entry is its Speed threshold, with blending between neighbours: at
    // 6.25, halfway between 4.5 and 8, Walk and Run weigh the same.
    locomotion.blendTree =
            engine::BlendTree1D{"Speed", {{"Idle", 1.0f, 0.0f}, {"Walk", 1.0f, 4.5f}, {"Run", 0.7f, 8.0f}}};
    // No transition leads into this state, so code has to play it by name. Losing the ground still
    // leaves it through the any-state transition, and landing then goes to Locomotion, not back to
    // the crouch.
    base.AddState("Crouch Idle", 1.0f, true);
    base.AddState("Air Fall", 1.0f, true);
    base.AddAnyStateTransition("Air Fall").AddCondition(AnimatorConditionMode::IfNot, "isGround");
    base.AddTransition("Air Fall", "Locomotion").AddCondition(AnimatorConditionMode::If, "isGround");

    engine::AnimatorControllerLayer& upper = controller->AddLayer("UpperBody");
    upper.mask = engine::AnimatorLayerMask::UpperBody;
    upper.AddState("Empty", 1.0f, true);
    // The shots are entered by name as well, since no transition leads to them. Their way back has
    // no condition, only the exit time, so a shot that has played out returns to Empty. The
    // layer's mask leaves the legs to the locomotion below.
    for (const char* shot : {"RifleFire", "PistolFire", "FireKnife"}) {
        upper.AddState(shot, 0.3f);
        upper.AddTransition(shot, "Empty").hasExitTime = true;
    }

    AddHitsLayer(*controller);
    return controller;
}

// Appends to whatever layers exist, so its index depends on the caller: it becomes layer 2 only
// when two layers were added before. The hit states have no incoming transition and are left by
// exit time alone.
void AddHitsLayer(engine::AnimatorController& controller) {
    engine::AnimatorControllerLayer& hits = controller.AddLayer("Hits");
    hits.mask = engine::AnimatorLayerMask::UpperBody;
    hits.AddState("Empty", 1.0f, true);
    for (const char* hit : {"Left Hit", "Right Hit"}) {
        hits.AddState(hit, 0.4f);
        hits.AddTransition(hit, "Empty").hasExitTime = true;
    }
}

// Both halves are built whoever owns the player; the settings component sorts out which one
// applies. Components are created first and wired afterwards, so a new part belongs before the
// first reference made to it.
GameObject& BuildPlayer(const std::string& name) {
    GameObject& root = GameObject::Create(name);
    auto& view = root.AddComponent<realtime::NetworkView>();
    // First among the behaviours: it switches the other kind's parts off before they are created.
    auto& settings = root.AddComponent<hv_PlayerSettings>();
    root.AddComponent<engine::AudioSource>().setSpatialBlend(1.0f);

    FirstPersonRig firstPerson = BuildFirstPerson(root, settings.m_hands);
    // Its character capsule is the body's capsule, on the owner and on the copies.
    hv_FirstPersonController& controller =
            AddFirstPersonController(root, *firstPerson.cameraRoot, *firstPerson.heatRoot, *firstPerson.head);
    ThirdPersonBody body = BuildThirdPerson(root);
    PlayerBodyParts bodyParts = AddPlayerBody(root, *body.model, *body.rig, BodyHeight);
    // The body may come without a health manager; the kill cam and the hit shake are then simply
    // not set.
    if (bodyParts.health) {
        bodyParts.health->KillCamTemplate = hv_KillCam::TemplateName;
        bodyParts.health->damageShakerPresent = HitShakePreset();
    }
    // Each weapon of the table once in the first-person holder and once, mirroring it, in the body's hand.
    const std::shared_ptr<ShakerPresent> shotShake = ShotShakePreset();  // one preset for all the guns
    // The returned guns enter the loadout manager's list in the order in which they come back, and
    // each shares ownership of the one shake preset.
    for (hv_Gun* gun : AddAllWeaponObjects(*firstPerson.weaponHolder, *body.weaponRoot)) {
        gun->shakerPresent = shotShake;
        firstPerson.gunManager->AllGuns.emplace_back(*gun);
    }

    auto& sync = root.AddComponent<hv_PlayerNetwork>();
    root.AddComponent<ShotNetworkSync>();  // the weapons' announcements to the other clients
    sync.HeatTarget = engine::Ref<engine::Transform>(*firstPerson.lookTarget);
    // Must run after AddAllWeaponObjects, which puts the third-person copies under the hand;
    // earlier the list would stay empty. The argument asks for inactive objects too.
    for (hv_NetworkGun* remote : body.weaponRoot->gameObject().GetComponentsInChildren<hv_NetworkGun>(true))
        sync.NetworkGuns.emplace_back(*remote);
    sync.gunManager = engine::Ref<hv_GunManager>(*firstPerson.gunManager);
    sync.Controller = engine::Ref<hv_FirstPersonController>(controller);
    sync.m_PlayerAnimation = engine::Ref<hv_PlayerAnimations>(*body.animations);
    sync.positionSettings.interpolation = realtime::PositionInterpolation::Lerp;
    sync.positionSettings.lerpSpeed = 10.0f;
    // In metres: a copy that is 2 m off is moved gradually, one that is 4 m off is put in place at
    // once.
    sync.positionSettings.teleportDistance = 3.0f;
    sync.rotationSettings.interpolation = realtime::RotationInterpolation::Lerp;
    sync.rotationSettings.lerpSpeed = 15.0f;
    // The view carries the state of the components it observes, so without this line the sync's
    // data would not travel.
    view.AddObserved(sync);

    // The settings component was added first for the sake of its order, so its references have to
    // wait until both halves exist.
    settings.LocalObjects = engine::Ref<GameObject>(*firstPerson.objects);
    settings.RemoteObjects = engine::Ref<GameObject>(*body.objects);
    settings.PlayerCamera = engine::Ref<engine::Camera>(*firstPerson.camera);
    // The two points hang from the chest bone and so follow the animation. Without that bone both
    // references stay empty.
    if (engine::Transform* chest = body.rig->GetBone(engine::HumanBodyBones::Chest)) {
        settings.FlagPosition = engine::Ref<engine::Transform>(Child(chest->gameObject(), "FlagPosition").transform());
        settings.carrierPoint = engine::Ref<engine::Transform>(Child(chest->gameObject(), "CarrierPoint").transform());
    }

    // What the weapons and the loadout ask of the player.
    auto& weapons = root.AddComponent<PlayerWeaponHolder>();
    weapons.Controller = engine::Ref<hv_FirstPersonController>(controller);
    weapons.Settings = engine::Ref<hv_PlayerSettings>(settings);
    weapons.Loadout = engine::Ref<hv_GunManager>(*firstPerson.gunManager);
    weapons.Sync = engine::Ref<hv_PlayerNetwork>(sync);
    return root;
}

// Makes `world` the current one for the lookups below, which take no world argument.
void RegisterPlayerTemplates(engine::World& world) {
    engine::World::Scope scope(world);
    PlayerLayers::Name();
    const hv_GameData* data = hv_GameData::Instance();
    // Each name falls back by itself: settings that fill in only Player1 give that name together
    // with "Player2".
    const std::string player1 = data && !data->Player1.empty() ? data->Player1 : "Player1";
    const std::string player2 = data && !data->Player2.empty() ? data->Player2 : "Player2";
    // The builder copies the name, because it runs at a later spawn, when the loop and its strings
    // are gone.
    for (const std::string& name : {player1, player2})
        world.templates().Register(name, [name](engine::World&) -> GameObject& { return BuildPlayer(name); });
    hv_KillCam::RegisterTemplate(world);
}

}  // namespace game

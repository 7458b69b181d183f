/*
 * Builds the physical side of a player body: colliders, ragdoll bodies and joints on the rig's
 * bones, plus the link between body and health. The short overload creates the "Body" child and
 * its rig, then hands over to the long one, which does the rest. That one walks the Parts table
 * twice, first for shapes and rigid bodies and then for joints, and sets up the hit boxes last.
 */
#include "game/player/PlayerBodyBuilder.h"

#include "engine/Engine.h"
#include "engine/animation/HumanoidRig.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/player/BodyPartManager.h"
#include "game/player/PlayerHealthManager.h"

namespace game {

namespace {

using B = engine::HumanBodyBones;

// One ragdoll part: the bone, the bone its joint hangs from (Hips for none), its mass share.
struct PartShape {
    B bone;
    B parent;
    float mass;
};

// The masses add up to 55. Hips has no row of its own, so nothing here gives it a rigid body for
// the spine to be jointed to.
constexpr PartShape Parts[] = {{B::LeftUpperLeg, B::Spine, 7.0f},
                               {B::LeftLowerLeg, B::LeftUpperLeg, 4.0f},
                               {B::RightUpperLeg, B::Spine, 7.0f},
                               {B::RightLowerLeg, B::RightUpperLeg, 4.0f},
                               {B::Spine, B::Hips, 20.0f},
                               {B::LeftUpperArm, B::Spine, 2.5f},
                               {B::LeftLowerArm, B::LeftUpperArm, 1.5f},
                               {B::Head, B::Spine, 5.0f},
                               {B::RightUpperArm, B::Spine, 2.5f},
                               {B::RightLowerArm, B::RightUpperArm, 1.5f}};

// Shape sizes are written for a body 1.8 tall; a height of 0.9 halves them all.
float Scale(float height) { return height / 1.8f; }

void AddShape(engine::GameObject& node, B bone, float s) {
    switch (bone) {
    case B::Head: {
        auto& sphere = node.AddComponent<engine::SphereCollider>();
        sphere.setRadius(0.12f * s);
        sphere.setCenter(engine::Vector3(0.0f, 0.08f * s, 0.0f));
        break;
    }
    case B::Spine: {
        auto& box = node.AddComponent<engine::BoxCollider>();
        box.setSize(engine::Vector3(0.34f, 0.45f, 0.22f) * s);
        box.setCenter(engine::Vector3(0.0f, 0.2f * s, 0.0f));
        break;
    }
    default: {
        // Limb capsules start at the bone's origin and reach down its local y axis: a leg at scale
        // 1 is 0.42 long, centred at -0.21. Arms use the shorter, thinner values.
        const bool leg = bone == B::LeftUpperLeg || bone == B::RightUpperLeg || bone == B::LeftLowerLeg ||
                         bone == B::RightLowerLeg;
        const float length = (leg ? 0.42f : 0.27f) * s;
        auto& capsule = node.AddComponent<engine::CapsuleCollider>();
        capsule.setDirection(1);
        capsule.setRadius((leg ? 0.08f : 0.055f) * s);
        capsule.setHeight(length);
        capsule.setCenter(engine::Vector3(0.0f, -0.5f * length, 0.0f));
        break;
    }
    }
}

}  // namespace

PlayerBodyParts AddPlayerBody(engine::GameObject& root, float height) {
    engine::GameObject& bodyObject = engine::GameObject::Create("Body");
    bodyObject.transform().SetParent(&root.transform(), false);
    return AddPlayerBody(root, bodyObject, engine::HumanoidRig::Build(bodyObject, height), height);
}

PlayerBodyParts AddPlayerBody(engine::GameObject& root, engine::GameObject& bodyObject, engine::HumanoidRig& rig,
                              float height) {
    PlayerBodyParts out;
    // An existing health manager is kept, so the root doesn't end up with two.
    out.health = root.GetComponent<hv_PlayerHealthManager>();
    if (!out.health) out.health = &root.AddComponent<hv_PlayerHealthManager>();
    const float s = Scale(height);
    for (const PartShape& part : Parts) {
        engine::Transform* node = rig.GetBone(part.bone);
        // A bone the rig lacks gets no shape or body, and the joint pass then skips the parts that
        // hang from it.
        if (!node) continue;
        AddShape(node->gameObject(), part.bone, s);
        auto& body = node->gameObject().AddComponent<engine::Rigidbody>();
        body.setMass(part.mass);
        // Kinematic bodies aren't moved by forces, so the bones can follow the animation until
        // something switches this off.
        body.setIsKinematic(true);
    }
    // Needs its own pass: the upper legs come before the spine in the table, so in a single pass
    // their parent body would not exist yet.
    for (const PartShape& part : Parts) {
        engine::Transform* node = rig.GetBone(part.bone);
        engine::Transform* parentNode = rig.GetBone(part.parent);
        engine::Rigidbody* parentBody =
                parentNode ? parentNode->gameObject().GetComponent<engine::Rigidbody>() : nullptr;
        if (!node || !parentBody) continue;
        node->gameObject().AddComponent<engine::CharacterJoint>().setConnectedBody(parentBody);
    }
    out.body = &bodyObject.AddComponent<hv_BodyPartManager>();
    out.body->SetUpHitBoxes();
    // The health manager reaches the ragdoll, the hit reaction and the kill camera's target
    // through this reference; while it is empty, it skips them.
    out.health->BodyManager = *out.body;
    return out;
}

}  // namespace game

/*
 * Builds the objects the physics tests share and turns physics callbacks into strings that can be
 * compared. The builders create a named object, place it and return a reference to its collider,
 * from which a test reaches the object to set a layer or add a body. The recorder is attached to
 * an object and writes into a vector owned by the test, so that vector has to outlive the
 * recorder.
 */
#pragma once
// Small scene builders and a message recorder for the physics tests.
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/physics/Physics.h"
#include "tests/support/TestWorld.h"

namespace physicstest {

using namespace engine;

// The size is the full edge length and the position is the box's centre, so a box of height 1 at y
// = -0.5 has its top at 0.
inline BoxCollider& MakeBox(const std::string& name, Vector3 position, Vector3 size,
                            Quaternion rotation = Quaternion::identity()) {
    GameObject& o = GameObject::Create(name);
    o.transform().SetPositionAndRotation(position, rotation);
    BoxCollider& box = o.AddComponent<BoxCollider>();
    box.setSize(size);
    return box;
}

/// A 40 x 1 x 40 floor whose top is at y = 0.
inline BoxCollider& MakeFloor(const std::string& name = "Floor") { return MakeBox(name, {0, -0.5f, 0}, {40, 1, 40}); }

inline SphereCollider& MakeSphere(const std::string& name, Vector3 position, float radius) {
    GameObject& o = GameObject::Create(name);
    o.transform().setPosition(position);
    SphereCollider& sphere = o.AddComponent<SphereCollider>();
    sphere.setRadius(radius);
    return sphere;
}

/// A player-like capsule controller whose feet are at `feet` (height 2, radius 0.5, centre at +1).
inline CharacterController& MakeController(const std::string& name, Vector3 feet) {
    GameObject& o = GameObject::Create(name);
    // Only the position is set here; the height and radius are the component's own defaults, and
    // the feet are right only while that height is 2.
    o.transform().setPosition(feet + Vector3(0, 1.0f, 0));
    return o.AddComponent<CharacterController>();
}

/// Writes "<label>.<Message>:<other object>" for every physics message it receives.
class MessageLog : public Behaviour {
public:
    // Not owned. While it is null, messages are still counted or stored but no text is written.
    std::vector<std::string>* journal = nullptr;
    std::string label;
    // Stay messages are counted and kept out of the journal, so that exact journal comparisons do
    // not depend on how long an overlap lasts.
    int stays = 0;
    std::vector<ControllerColliderHit> controllerHits;
    std::vector<Collision> collisions;

    void OnTriggerEnter(Collider& other) override { Note("TriggerEnter", other.gameObject().name()); }
    void OnTriggerStay(Collider& other) override {
        (void)other;
        ++stays;
    }
    void OnTriggerExit(Collider& other) override { Note("TriggerExit", other.gameObject().name()); }
    void OnCollisionEnter(const Collision& c) override {
        collisions.push_back(c);
        Note("CollisionEnter", c.collider() ? c.collider()->gameObject().name() : "?");
    }
    void OnCollisionExit(const Collision& c) override {
        Note("CollisionExit", c.collider() ? c.collider()->gameObject().name() : "?");
    }
    void OnControllerColliderHit(const ControllerColliderHit& hit) override { controllerHits.push_back(hit); }

private:
    // With label "zone", a trigger entered by "Player" gives "zone.TriggerEnter:Player".
    void Note(const char* what, const std::string& other) {
        if (journal) journal->push_back(label + "." + what + ":" + other);
    }
};

inline MessageLog& Listen(GameObject& o, std::vector<std::string>& journal, std::string label) {
    MessageLog& log = o.AddComponent<MessageLog>();
    log.journal = &journal;
    log.label = std::move(label);
    return log;
}

// Counts exact matches of the whole entry, label included.
inline int Count(const std::vector<std::string>& journal, const std::string& entry) {
    int n = 0;
    for (const std::string& e : journal) n += e == entry ? 1 : 0;
    return n;
}

/// The layer the tests put player bodies on.
inline constexpr int PlayerLayer = 8;
/// One test step.
inline constexpr float Dt = hvtest::TestWorld::DefaultDt;

}  // namespace physicstest

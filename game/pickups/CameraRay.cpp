/*
 * Casts a view ray every few updates while some id has registered interest, and turns the result
 * into focus on a pick-up and calls to named triggers. SetActiver keeps the interest counts that
 * OnUpdate tests; AddTrigger and RemoveTrigger go through it too, so a trigger alone keeps the ray
 * running.
 */
#include "game/pickups/CameraRay.h"

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "game/pickups/GunPickUp.h"

namespace game {

namespace {

struct LookAtIds {
    int next = 0;
};

}  // namespace

// Counts per world and increments first, so the first id is 1 and 0 is left unused.
int hv_CameraRay::NewId() { return ++engine::WorldStatic<LookAtIds>().next; }

void hv_CameraRay::SetActiver(bool add, int id) {
    if (add) {
        ++m_activers[id];
        return;
    }
    auto it = m_activers.find(id);
    if (it == m_activers.end()) return;
    if (--it->second <= 0) m_activers.erase(it);
    // Without interest OnUpdate no longer checks, so focus has to be released here or the last
    // pick-up would keep it.
    if (m_activers.empty()) Unfocus();
}

void hv_CameraRay::AddTrigger(const std::string& objectName, Trigger callback, int id) {
    // A duplicate name keeps the first callback and adds no interest, which keeps the count in
    // step with RemoveTrigger.
    if (m_triggers.count(objectName)) {
        engine::Debug::Log("This trigger already list.");
        return;
    }
    m_triggers[objectName] = std::move(callback);
    SetActiver(true, id);
}

void hv_CameraRay::RemoveTrigger(const std::string& objectName, int id) {
    if (m_triggers.erase(objectName)) SetActiver(false, id);
}

void hv_CameraRay::OnUpdate() {
    if (!Checking()) return;
    // With CheckFrameRate 5, four updates pass and the fifth checks.
    if (++currentFrame < CheckFrameRate) return;
    currentFrame = 0;
    Check();
}

void hv_CameraRay::Check() {
    if (engine::Physics::Raycast(transform().position(), transform().forward(), RayHit, DistanceCheck, DetectLayers,
                                 engine::QueryTriggerInteraction::Ignore)) {
        hasDectected = true;
        engine::GameObject* hit = RayHit.gameObject();
        hv_GunPickUp* pickUp = hit ? hit->GetComponent<hv_GunPickUp>() : nullptr;
        if (pickUp) {
            if (gunPickup && gunPickup.get() != pickUp) gunPickup->FocusThis(false);
            gunPickup = *pickUp;
            pickUp->FocusThis(true);
        } else {
            Unfocus();
        }
        if (hit) {
            const std::map<std::string, Trigger> triggers = m_triggers;  // a callback may change the list
            if (auto it = triggers.find(hit->name()); it != triggers.end() && it->second) it->second(true);
        }
        return;
    }
    Unfocus();
    // hasDectected limits the false calls to the first miss after a hit.
    if (!m_triggers.empty() && hasDectected) {
        const std::map<std::string, Trigger> triggers = m_triggers;
        for (const auto& [name, callback] : triggers)
            if (callback) callback(false);
    }
    hasDectected = false;
}

void hv_CameraRay::Unfocus() {
    if (hv_GunPickUp* focused = gunPickup.get()) focused->FocusThis(false);
    gunPickup = nullptr;
}

}  // namespace game

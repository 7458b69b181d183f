#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsTypes.h"
#include "game/core/ManagedBehaviour.h"

namespace game {

class hv_GunPickUp;

/// The look-at detector on the player camera: while something has registered interest, every few frames it
/// casts a short ray along the view and focuses the weapon pick-up it meets (and tells named look-at objects
/// whether they are looked at). Interest is counted per id, so two registrations of one id need two removals.
class hv_CameraRay : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_CameraRay)

    using Trigger = std::function<void(bool looked)>;

    int CheckFrameRate = 5;
    float DistanceCheck = 2.0f;  // m
    int DetectLayers = engine::Physics::DefaultRaycastLayers;
    int currentFrame = 0;
    engine::RaycastHit RayHit;
    engine::Ref<hv_GunPickUp> gunPickup;  // the focused pick-up
    bool hasDectected = false;

    /// A fresh id for a look-at object of this world (never shared by two objects).
    static int NewId();

    bool Checking() const { return !m_activers.empty(); }
    /// Adds (or removes) one unit of interest of `id`.
    void SetActiver(bool add, int id);
    /// Calls `callback` with true whenever the ray meets the object named `objectName`, and with false once
    /// when the ray stops meeting anything.
    void AddTrigger(const std::string& objectName, Trigger callback, int id);
    void RemoveTrigger(const std::string& objectName, int id);
    /// One check now, whatever the frame.
    void Check();

protected:
    void OnUpdate() override;

private:
    void Unfocus();

    std::map<int, int> m_activers;  // id -> count
    std::map<std::string, Trigger> m_triggers;
};

}  // namespace game

#pragma once
#include "engine/core/Ref.h"
#include "engine/scene/GameObject.h"
#include "game/core/ManagedBehaviour.h"
#include "game/pickups/PickUpId.h"

namespace engine {
class Collider;
}

namespace game {

class hv_CameraRay;
class hv_GunManager;
class hv_GunPickUpManager;

/// How a pick-up notices the player: looking at it, or standing in its volume.
enum class DetectMode : int32_t { Raycast = 0, Trigger = 1 };

/// A weapon lying in the map, placed by the map or dropped by a player. The local player who stands in its
/// trigger volume takes it with the pick-up key; the scene's hv_GunPickUpManager decides who gets it.
class hv_GunPickUp : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_GunPickUp)

    static constexpr float ArmDelay = 2.0f;  // s after appearing before it can be entered

    struct m_Info {
        int Clips = 0;    // reserve, whole magazines
        int Bullets = 0;  // rounds in the magazine
    };

    int GunID = 0;
    DetectMode m_DetectMode = DetectMode::Trigger;
    bool PickupOnCollide = true;
    bool SentPickup = false;
    bool AutoDestroy = true;
    float DestroyIn = 15.0f;  // s
    bool Into = false;
    m_Info Info;
    bool Equiped = false;
    /// Set by the manager when it registers the pick-up.
    PickUpId id;
    /// The local player's root while it stands inside.
    engine::Ref<engine::GameObject> localPlayerIn;
    /// Look-at mode: the player currently looks at it.
    bool isFocus = false;
    /// The id this pick-up registers with the look-at detector, unique in the world.
    int uniqueLocal = 0;

    bool IsFocus() const { return isFocus; }
    /// Look-at mode: the detector tells whether the player looks at it.
    void FocusThis(bool focus);

    /// The local player may take it now: inside (and, in look-at mode, looking at it), alive, not already
    /// carrying this knife, and its loadout holds this weapon. A player without a look-at detector takes a
    /// look-at pick-up by standing in it.
    bool CanTake() const;
    /// Asks the manager for the weapon (the pick-up key and the interface's button both come here).
    void Pickup();

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void Leave();
    hv_GunManager* PlayerGuns() const;

    engine::Ref<hv_CameraRay> m_ray;  // the detector this pick-up registered with
};

}  // namespace game

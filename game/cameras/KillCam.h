#pragma once
#include <string>

#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "game/core/Enums.h"
#include "game/core/ManagedBehaviour.h"
#include "realtime/scene/NetworkPlayer.h"

namespace engine {
class Transform;
class World;
}  // namespace engine

namespace game {

class hv_GameManager;

/// The camera of the local player's death: made at the dead body, it backs away from the corpse for one second,
/// then, when the settings allow it and someone else is the killer, orbits the killer under the look and scroll
/// inputs until the respawn. Targets are held as handles: a target that goes away (the killer's body destroyed
/// at his own death) falls back to the corpse and ends the orbit.
class hv_KillCam : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_KillCam)

    /// Name of the kill-camera template the player's health manager instantiates.
    static constexpr const char* TemplateName = "KillCam";
    static constexpr float ZoomOutTime = 1.0f;  // s of backing away from the corpse
    static constexpr float ZoomOutDistance = 3.0f;

    engine::Ref<engine::Transform> target;
    float distance = 10.0f;
    float distanceMax = 15.0f;
    float distanceMin = 0.5f;
    float xSpeed = 120.0f;
    float yMaxLimit = 80.0f;  // degrees
    float yMinLimit = -20.0f;
    float ySpeed = 120.0f;
    float x = 0.0f, y = 0.0f;  // degrees of yaw and pitch of the orbit
    int CurrentTarget = 0;
    engine::Ref<hv_GameManager> Manager;
    bool canManipulate = false;

    /// Chooses what to watch after a death: the corpse (`secureTarget`, when given), then the killer when the
    /// settings follow enemies and the killer is someone else. `view` is the killer's network player; a bot
    /// killer is found by its object name `killer`.
    void SetTarget(realtime::NetworkPlayer view, DamageCause cause, const std::string& killer,
                   engine::Transform* secureTarget);
    /// Orbits `player`, input enabled.
    void SpectPlayer(engine::Transform& player);
    /// Cycles to the next (or previous) living actor of the scene; nothing when none is left.
    void ChangeTarget(bool next);
    /// The corpse the camera falls back to.
    engine::Transform* SecureTarget() const;
    bool isZooming() const { return m_zooming; }

    /// Registers the kill-camera template (a camera with this component) under TemplateName.
    static void RegisterTemplate(engine::World& world);

protected:
    void Start() override;
    void OnUpdate() override;

private:
    engine::Routine ZoomOut();
    /// The target, or the corpse when the target has gone; null when neither is left.
    engine::Transform* LiveTarget();

    engine::Ref<engine::Transform> m_secureTarget;
    bool m_zooming = false;
};

}  // namespace game

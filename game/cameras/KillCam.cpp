/*
 * Runs the camera shown after a death in two phases. SetTarget picks the corpse and possibly the
 * killer, and has to come before Start, which begins the zoom only if there is something to look
 * at. While the zoom routine runs, m_zooming holds back the orbit in OnUpdate; afterwards
 * canManipulate decides whether the inputs move the camera. Both phases look their targets up
 * again each frame, since any of them may be destroyed meanwhile.
 */
#include "game/cameras/KillCam.h"

#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "game/core/GameData.h"
#include "game/core/GameInput.h"
#include "game/match/GameManager.h"
#include "realtime/scene/Network.h"
#include "realtime/scene/NetworkView.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;

void hv_KillCam::SetTarget(realtime::NetworkPlayer view, DamageCause cause, const std::string& killer,
                           engine::Transform* secureTarget) {
    if (secureTarget) {
        target = secureTarget;
        m_secureTarget = secureTarget;
    }
    const hv_GameData* data = hv_GameData::Instance();
    // Returns only after the corpse is stored, so the zoom still works when following enemies is
    // off.
    if (data && !data->KillCamFollowEnemys) return;

    engine::Transform* killerObject = nullptr;
    if (cause == DamageCause::Bot) {
        if (engine::GameObject* bot = engine::GameObject::Find(killer)) killerObject = &bot->transform();
    } else if (const hv_GameManager* manager = hv_GameManager::Instance()) {
        // Only living players: a bot of the killer's client shares his actor number.
        for (const SceneActors& actor : manager->OthersActorsInScene) {
            const realtime::NetworkView* actorView = actor.ActorView.get();
            if (actor.isRealPlayer && actor.isAlive && actorView && actor.Actor &&
                actorView->ownerActorNumber() == view.actorNumber()) {
                killerObject = actor.Actor.get();
                break;
            }
        }
    }
    if (!killerObject) return;
    // For a player who killed himself the names match, so the corpse stays the target and the
    // orbit stays off.
    if (cause == DamageCause::Bot || view.NickName() != realtime::Network::localPlayer().NickName()) {
        target = killerObject;
        canManipulate = true;
    }
}

void hv_KillCam::SpectPlayer(engine::Transform& player) {
    target = player;
    canManipulate = true;
}

// Tries each entry at most once, so it ends even when nobody is alive, and then leaves target as
// it was. Only the target changes; the orbit is not switched on here.
void hv_KillCam::ChangeTarget(bool next) {
    const hv_GameManager* manager = Manager.get();
    if (!manager) return;
    const auto& actors = manager->OthersActorsInScene;
    const int count = static_cast<int>(actors.size());
    for (int tries = 0; tries < count; ++tries) {
        if (next) {
            CurrentTarget = (CurrentTarget + 1) % count;
        } else {
            CurrentTarget -= 1;
            // Wraps to the end, from 0 to 2 with three actors, and also catches an index left too
            // high after the list has shrunk.
            if (CurrentTarget < 0 || CurrentTarget >= count) CurrentTarget = count - 1;
        }
        const SceneActors& actor = actors[static_cast<size_t>(CurrentTarget)];
        if (engine::Transform* t = actor.Actor.get(); t && actor.isAlive) {
            target = t;
            return;
        }
    }
}

engine::Transform* hv_KillCam::SecureTarget() const { return m_secureTarget.get(); }

void hv_KillCam::Start() {
    Manager = hv_GameManager::Instance();
    transform().SetParent(nullptr, true);
    engine::Transform* t = LiveTarget();
    if (!t) return;
    // The zoom backs off along the view direction, so the camera has to face the corpse before the
    // routine starts.
    transform().LookAt(m_secureTarget.get() ? *m_secureTarget.get() : *t);
    StartCoroutine(ZoomOut());
}

engine::Routine hv_KillCam::ZoomOut() {
    // Backs away from the corpse; the orbit takes over when it is done.
    m_zooming = true;
    // One of the two is set, because Start launches this only after LiveTarget has found a target.
    engine::Transform* start = m_secureTarget.get() ? m_secureTarget.get() : target.get();
    const Vector3 origin = start->position();
    // Local minus Z is straight back from the view. The end point is fixed once here, so turning
    // the camera during the zoom does not bend the path.
    const Vector3 end = start->position() + transform().TransformDirection(Vector3(0.0f, 0.0f, -ZoomOutDistance));
    transform().setPosition(origin);
    float d = 0.0f;
    while (d < ZoomOutTime) {
        d += engine::Time::deltaTime();
        transform().setPosition(Vector3::Lerp(origin, end, d / ZoomOutTime));
        engine::Transform* focus = m_secureTarget.get() ? m_secureTarget.get() : target.get();
        // Leaving the loop, not the routine, still clears m_zooming below; otherwise the orbit
        // would stay blocked.
        if (!focus) break;
        transform().LookAt(*focus);
        co_await engine::NextFrame();
    }
    m_zooming = false;
}

// Falling back also clears canManipulate, and that change is how OnUpdate learns that the orbited
// target is gone.
engine::Transform* hv_KillCam::LiveTarget() {
    if (engine::Transform* t = target.get()) return t;
    if (canManipulate) canManipulate = false;
    target = m_secureTarget;
    return target.get();
}

void hv_KillCam::OnUpdate() {
    // Read before LiveTarget, which may clear the flag.
    const bool wasOrbiting = canManipulate;
    engine::Transform* t = LiveTarget();
    if (!t) return;
    // The orbit has just lost its target: face the corpse once, then stay put, as later frames
    // stop at the next test.
    if (wasOrbiting && !canManipulate) {
        transform().LookAt(*t);
        return;
    }
    if (!canManipulate || m_zooming) return;
    // Yaw speeds up with distance: an input of 1 turns 24 degrees at distance 10 but 12 at
    // distance 5. Pitch is always 2.4 per unit.
    x += hv_Game::Input::GetAxisRaw("Mouse X") * xSpeed * distance * 0.02f;
    y -= hv_Game::Input::GetAxisRaw("Mouse Y") * ySpeed * 0.02f;
    y = engine::Mathf::ClampAngle(y, yMinLimit, yMaxLimit);
    const Quaternion rotation = Quaternion::Euler(y, x, 0.0f);
    // A wheel step of 0.1 moves the camera 0.5 closer, within the two limits.
    distance = engine::Mathf::Clamp(distance - hv_Game::Input::GetAxisRaw("Mouse ScrollWheel") * 5.0f, distanceMin,
                                    distanceMax);
    // Sits distance behind the target along the view, raised by 1 so that the orbit centres above
    // the target's origin.
    const Vector3 position = rotation * Vector3(0.0f, 0.0f, -distance) + t->position() + Vector3(0.0f, 1.0f, 0.0f);
    transform().SetPositionAndRotation(position, rotation);
}

void hv_KillCam::RegisterTemplate(engine::World& world) {
    world.templates().Register(TemplateName, [](engine::World&) -> engine::GameObject& {
        engine::GameObject& camera = engine::GameObject::Create(TemplateName);
        engine::Camera& lens = camera.AddComponent<engine::Camera>();
        lens.setDepth(10.0f);
        camera.AddComponent<hv_KillCam>();
        return camera;
    });
}

}  // namespace game

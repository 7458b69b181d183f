#pragma once
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Transform.h"
#include "game/core/Enums.h"
#include "game/core/ManagedBehaviour.h"

namespace engine {
class AudioClip;
}

namespace game {

/// The local player's air-drop calls: the throw key throws a caller object (up to AmountOfKits times) that
/// calls an ammunition kit for assault and recon players and a medical kit for support and engineer players.
class hv_ThrowKits : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_ThrowKits)

    engine::KeyCode ThrowKey = engine::KeyCode::J;
    int AmountOfKits = 3;
    float ForceImpulse = 500.0f;
    float CallDelay = 1.4f;  // s
    std::string DropCallerTemplate = "DropCaller";
    engine::Ref<engine::Transform> InstancePoint;  // the object's own place when not set
    std::shared_ptr<engine::AudioClip> SpawnSound;
    PlayerClass m_class = PlayerClass::Assault;

    /// The kit a class calls: 1 for assault and recon, 0 for support and engineer.
    static int KitFor(PlayerClass playerClass);
    void ThrowCaller(int id);

protected:
    void Start() override;
    void OnUpdate() override;
};

}  // namespace game

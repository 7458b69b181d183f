#pragma once
#include <memory>

#include "game/pickups/SupplyKit.h"

namespace engine {
class AudioClip;
}

namespace game {

/// An ammunition kit: the local player who walks into it refills the weapon he holds.
class hv_AmmoKit : public SupplyKit {
public:
    int Bullets = 30;
    int Clips = 3;
    int Projectiles = 2;
    std::shared_ptr<engine::AudioClip> PickSound;
    bool Ready = false;  // taken by this client since it was last enabled

    void OnTriggerEnter(engine::Collider& other) override;

protected:
    void OnEnable() override { Ready = false; }
};

}  // namespace game

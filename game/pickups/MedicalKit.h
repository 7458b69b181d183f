#pragma once
#include "game/pickups/SupplyKit.h"

namespace game {

/// A medical kit: the local player who walks into it below full health is healed by m_amount.
class hv_MedicalKit : public SupplyKit {
public:
    int m_amount = 25;
    bool Alredy = false;  // taken by this client since it was last enabled

    void OnTriggerEnter(engine::Collider& other) override;

protected:
    void OnEnable() override { Alredy = false; }
};

}  // namespace game

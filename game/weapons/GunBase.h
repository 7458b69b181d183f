#pragma once
#include "game/core/GameData.h"
#include "game/core/ManagedBehaviour.h"

namespace game {

/// The state every first-person weapon shares: its weapon record and the rounds in its magazine, plus the
/// aiming and firing flags read by recoil, weapon movement and the state report.
class hv_GunBase : public hv_ManagedBehaviour {
public:
    int GunID = 0;  // index of the weapon record in the settings asset's weapon list
    int bulletsLeft = 0;
    bool isAiming = false;
    bool isFiring = false;

    /// The settings asset's record of this weapon, shared read-only by every reader on the client (a default
    /// record until the weapon is set up). The gun's own fire mode lives on the gun, never in the record.
    const hv_GunInfo& Info() const { return m_info ? *m_info : m_defaultInfo; }

protected:
    /// Points the weapon at its record; null falls back to a default record.
    void SetInfo(const hv_GunInfo* info) { m_info = info; }

private:
    const hv_GunInfo* m_info = nullptr;
    hv_GunInfo m_defaultInfo;
};

}  // namespace game

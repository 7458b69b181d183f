#pragma once
#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "game/weapons/GunHud.h"

namespace engine {
class Text;
}

namespace game {

/// The local player's weapon display on the match's interface hub: the drawn weapon's ammunition ("12 / 48")
/// and fire-mode label in the hub's "Ammo" slot, the crosshair hidden while the weapons are blocked or the
/// weapon aims. It sits among the first-person parts, which are inactive on remote copies, so the weapons'
/// look-up finds only the local player's. Without a hub it shows nothing. The lines go with the body, so a
/// respawned body's display replaces the last one's.
class PlayerWeaponHud : public engine::Behaviour, public GunHud {
public:
    void UpdateWeaponState(const hv_Gun& gun) override;
    void ChangeCrosshair(int style) override { crosshairStyle = style; }
    void BlockCrosshair(bool blocked) override;
    void CrosshairOnAim(bool aiming) override;
    void SetFireTypeText(const std::string& text) override;
    void AddLeftNotifier(const std::string& text) override { lastNotice = text; }

    int crosshairStyle = 0;  // 0 default, 1 knife, 2 shotgun, 3 grenade
    std::string lastNotice;

    /// The texts shown; empty before the first update.
    std::string ammoText() const;
    std::string fireTypeText() const;

protected:
    void OnDestroy() override;

private:
    engine::Text* Line(engine::Ref<engine::Text>& line, const char* name);
    void ShowCrosshair();

    engine::Ref<engine::Text> m_ammo;
    engine::Ref<engine::Text> m_fireType;
    bool m_blocked = false;
    bool m_aiming = false;
};

}  // namespace game

/*
 * Shows ammunition and fire mode as text lines on the interface hub and works out whether the
 * crosshair is visible. Each line is built on first use and kept in its reference until the
 * display is destroyed.
 */
#include "game/player/PlayerWeaponHud.h"

#include <fmt/format.h>

#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilder.h"
#include "game/ui/UIReferences.h"
#include "game/weapons/Gun.h"

namespace game {

engine::Text* PlayerWeaponHud::Line(engine::Ref<engine::Text>& line, const char* name) {
    if (line) return line.get();
    // While the hub or its slot is missing nothing is stored, so the next update tries again.
    hv_UIReferences* hub = hv_UIReferences::Instance();
    engine::GameObject* slot = hub ? hub->Slot("Ammo") : nullptr;
    if (!slot) return nullptr;
    line = engine::Ref<engine::Text>(
            engine::UIBuilder::CreateElement(name, &slot->transform()).AddComponent<engine::Text>());
    return line.get();
}

void PlayerWeaponHud::OnDestroy() {
    // The lines hang under the hub's slot, not under this object, and so have to be destroyed
    // explicitly.
    for (engine::Ref<engine::Text>* line : {&m_ammo, &m_fireType})
        if (engine::Text* text = line->get()) engine::Destroy(text->gameObject());
}

void PlayerWeaponHud::UpdateWeaponState(const hv_Gun& gun) {
    if (engine::Text* text = Line(m_ammo, "AmmoText"))
        text->setText(fmt::format("{} / {}", gun.bulletsLeft, gun.numberOfClips));
}

void PlayerWeaponHud::SetFireTypeText(const std::string& text) {
    if (engine::Text* line = Line(m_fireType, "FireTypeText")) line->setText(text);
}

void PlayerWeaponHud::BlockCrosshair(bool blocked) {
    m_blocked = blocked;
    ShowCrosshair();
}

void PlayerWeaponHud::CrosshairOnAim(bool aiming) {
    m_aiming = aiming;
    ShowCrosshair();
}

void PlayerWeaponHud::ShowCrosshair() {
    // Two separate flags keep one cause from undoing the other: if aiming ends while the weapons
    // are blocked, the crosshair stays hidden.
    if (hv_UIReferences* hub = hv_UIReferences::Instance()) hub->ShowCrosshair(!m_blocked && !m_aiming);
}

std::string PlayerWeaponHud::ammoText() const { return m_ammo ? m_ammo->text() : std::string(); }
std::string PlayerWeaponHud::fireTypeText() const { return m_fireType ? m_fireType->text() : std::string(); }

}  // namespace game

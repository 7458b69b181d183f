/*
 * Ties a toggle to a stored boolean: Awake shows the stored value and then listens, each change
 * goes through Set to the prefs, and OnDestroy ends the listening.
 */
#include "game/core/PrefsLoader.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Toggle.h"
#include "game/core/StoredSettings.h"

namespace game {

std::string_view ToString(ApplyType value) {
    switch (value) {
    case ApplyType::Toogle: return "Toogle";
    case ApplyType::Text: return "Text";
    }
    return "";
}

std::string hv_PrefsLoader::GetStoredKey() const { return GetUniqueKey(PrefsKey); }

void hv_PrefsLoader::LoadPrefs() {
    if (m_Type != ApplyType::Toogle) return;
    if (engine::Toggle* toggle = GetComponent<engine::Toggle>())
        toggle->setIsOn(GetBoolPrefs(GetStoredKey(), DefaultBool));
}

void hv_PrefsLoader::Set(bool v) { SetBoolPrefs(GetStoredKey(), v); }

void hv_PrefsLoader::Awake() {
    // Without a key the toggle keeps the value it was designed with, and its changes are not stored.
    if (PrefsKey.empty()) return;
    // Loaded before the listener is added, so showing the stored value does not write it back
    // through Set.
    LoadPrefs();
    if (m_Type != ApplyType::Toogle) return;
    if (engine::Toggle* toggle = GetComponent<engine::Toggle>()) {
        m_toggle = toggle;
        m_toggleListener = toggle->onValueChanged.AddListener([this](bool v) { Set(v); });
    }
}

void hv_PrefsLoader::OnDestroy() {
    if (m_toggleListener == 0) return;
    // The listener captures this, so it must not outlive the loader. The toggle may already be
    // gone, and then there is nothing to remove.
    if (engine::Toggle* toggle = m_toggle.get()) toggle->onValueChanged.RemoveListener(m_toggleListener);
    m_toggleListener = 0;
}

}  // namespace game

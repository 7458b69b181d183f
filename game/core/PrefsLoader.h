#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/Event.h"

namespace engine {
class Toggle;
}

namespace game {

/// What kind of settings control a hv_PrefsLoader serves.
enum class ApplyType : int32_t {
    Toogle = 0,  // an on/off toggle
    Text = 1,    // nothing is loaded
};
std::string_view ToString(ApplyType value);

/// Binds the toggle on its object to a boolean stored setting: loads it when created (when PrefsKey is set)
/// and stores every change the toggle reports.
class hv_PrefsLoader : public engine::Behaviour {
public:
    std::string PrefsKey;  // short key of the setting ("bloom")
    ApplyType m_Type = ApplyType::Toogle;
    bool DefaultBool = true;  // shown when nothing is stored yet

    /// "{company}.{product}.{PrefsKey}".
    std::string GetStoredKey() const;
    /// For a toggle: sets the toggle on this object to the stored value (DefaultBool when none; on only for a
    /// stored 1). Nothing for Text.
    void LoadPrefs();
    /// Stores `v` as 1 or 0 under GetStoredKey.
    void Set(bool v);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Ref<engine::Toggle> m_toggle;  // the toggle whose changes are stored
    engine::ListenerId m_toggleListener = 0;
};

}  // namespace game

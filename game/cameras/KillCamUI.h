#pragma once
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace game {

/// The kill-camera panel: who killed the local player, his health now and the weapon used.
class hv_KillCamUI : public engine::Behaviour {
public:
    engine::Ref<engine::Text> KillerNameText;
    engine::Ref<engine::Text> KillerHealthText;
    engine::Ref<engine::Text> GunNameText;
    engine::Ref<engine::Image> GunImage;
    engine::Ref<engine::Text> KillCamSpectatingText;

    /// Fills the panel for `killer` (a bot corpse's " (die)" suffix removed) and weapon `gunID`; a weapon
    /// identifier outside the weapon table (a fall, a death zone) shows no weapon.
    void Show(const std::string& killer, int gunID);
    /// `killer` without the suffix a dead bot's object carries.
    static std::string KillerName(std::string_view killer);

    /// Builds the panel's widgets into `panel` and returns the panel's component.
    static hv_KillCamUI& Build(engine::GameObject& panel);
};

}  // namespace game

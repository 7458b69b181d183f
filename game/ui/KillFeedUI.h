#pragma once
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Behaviour.h"
#include "game/core/Records.h"

namespace engine {
class CanvasGroup;
class Image;
class Text;
class Transform;
}  // namespace engine

namespace game {

/// One line of the kill feed: killer, victim and weapon of a kill, or a name in its team's colour followed
/// by text, or a plain text. It shows for 10 s, fades out and removes itself. Names and messages come from
/// other clients and are shown as plain text, never read as markup.
class hv_KillFeedUI : public engine::Behaviour {
public:
    static constexpr float ShowTime = 10.0f;  // s before the fade

    engine::Ref<engine::Text> KillerText, KilledText, WeaponText;
    engine::Ref<engine::Image> WeaponIconImg, KillTypeImage;  // the latter marks head shots
    engine::Ref<engine::CanvasGroup> Alpha;

    /// Builds an empty line under `parent` (the line template).
    static hv_KillFeedUI& Create(engine::Transform* parent);
    /// Fills the line from the record and starts its hiding routine.
    void Init(const KillFeed& feed);

private:
    engine::Routine HideAndDestroy();
};

}  // namespace game

#pragma once
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Behaviour.h"
#include "game/core/Records.h"

namespace engine {
class CanvasGroup;
class Text;
class Transform;
}  // namespace engine

namespace game {

/// One notification of a kill by the local player, with the score it earned: the single individual widget
/// (shown and hidden by the kill feed) or a stacked line that fades out after 7 s and removes itself.
class hv_LocalKillUI : public engine::Behaviour {
public:
    static constexpr float MultipleShowTime = 7.0f;  // s before a stacked line fades

    engine::Ref<engine::Text> NameText, ValueText, ExtraText;
    engine::Ref<engine::CanvasGroup> Alpha;

    static hv_LocalKillUI& Create(engine::Transform* parent, const char* name);
    /// Shows the kill: the victim, "KILLED IN ACTION" or "HEADSHOT!", the weapon and the score.
    void InitIndividual(const KillInfo& info);
    /// A stacked line: the victim and the kill score, or (headShot) the head-shot bonus.
    void InitMultiple(const KillInfo& info, bool headShot);
    /// Hides the individual widget.
    void Hide();

private:
    engine::Routine FadeAndDestroy();
};

}  // namespace game

#pragma once
#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine

namespace game {

/// The capture-the-flag score panel: both teams' captures beside their flag images, in the team colours.
class hv_CaptureOfFlagUI : public engine::Behaviour {
public:
    static hv_CaptureOfFlagUI* Instance();

    engine::Ref<engine::GameObject> Content;
    engine::Ref<engine::Text> Team1ScoreText, Team2ScoreText;
    engine::Ref<engine::Image> FlagImg1, FlagImg2;

    void ShowUp();
    void Hide();
    void SetScores(int team1, int team2);

    /// Builds the panel (hidden) under `parent`.
    static hv_CaptureOfFlagUI& Build(engine::Transform* parent);
};

}  // namespace game

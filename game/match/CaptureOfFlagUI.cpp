/*
 * Creates and updates the capture-the-flag score panel. Build makes a root that carries the
 * component and an inactive Content child that holds the texts and images; ShowUp later activates
 * that child and tints each team's text and image, and SetScores writes the totals. Each reference
 * is tested before use, so a missing part does not keep the others from being updated.
 */
#include "game/match/CaptureOfFlagUI.h"

#include <string>

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilder.h"
#include "game/core/SceneInstance.h"
#include "game/network/Extensions.h"

namespace game {

hv_CaptureOfFlagUI* hv_CaptureOfFlagUI::Instance() { return SceneInstance<hv_CaptureOfFlagUI>(); }

void hv_CaptureOfFlagUI::ShowUp() {
    // Only the Content child is switched, so the root with this component keeps its own active
    // state.
    if (auto* c = Content.get()) c->SetActive(true);
    // The colours are read at each showing and not in Build, so the panel takes the team colours
    // as they are then.
    const engine::Color team1 = hv_Extensions::GetTeamColor(Team::Team1, 1.0f);
    const engine::Color team2 = hv_Extensions::GetTeamColor(Team::Team2, 1.0f);
    if (auto* t = Team1ScoreText.get()) t->setColor(team1);
    if (auto* i = FlagImg1.get()) i->setColor(team1);
    if (auto* t = Team2ScoreText.get()) t->setColor(team2);
    if (auto* i = FlagImg2.get()) i->setColor(team2);
}

void hv_CaptureOfFlagUI::Hide() {
    if (auto* c = Content.get()) c->SetActive(false);
}

void hv_CaptureOfFlagUI::SetScores(int team1, int team2) {
    if (auto* t = Team1ScoreText.get()) t->setText(std::to_string(team1));
    if (auto* t = Team2ScoreText.get()) t->setText(std::to_string(team2));
}

hv_CaptureOfFlagUI& hv_CaptureOfFlagUI::Build(engine::Transform* parent) {
    engine::GameObject& root = engine::UIBuilder::CreateElement("CaptureOfFlagUI", parent);
    auto& panel = root.AddComponent<hv_CaptureOfFlagUI>();
    engine::GameObject& content = engine::UIBuilder::CreateElement("Content", &root.transform());
    panel.Content = content;
    const auto addText = [&](const char* name) -> engine::Text& {
        engine::GameObject& o = engine::UIBuilder::CreateElement(name, &content.transform());
        auto& text = o.AddComponent<engine::Text>();
        // The panel reads 0 to 0 until the first SetScores.
        text.setText("0");
        return text;
    };
    const auto addImage = [&](const char* name) -> engine::Image& {
        return engine::UIBuilder::CreateElement(name, &content.transform()).AddComponent<engine::Image>();
    };
    panel.Team1ScoreText = addText("Team1ScoreText");
    panel.Team2ScoreText = addText("Team2ScoreText");
    panel.FlagImg1 = addImage("FlagImg1");
    panel.FlagImg2 = addImage("FlagImg2");
    content.SetActive(false);
    return panel;
}

}  // namespace game

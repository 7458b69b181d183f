/*
 * Shows the local player's kills in two forms that share the same widgets. InitIndividual() fills
 * a reusable widget that stays until Hide() is called, while InitMultiple() fills a line whose
 * routine ends by destroying its own object, so it must not be called on the reusable one. Both
 * read the points from the score settings and show 0 when these are absent.
 */
#include "game/ui/LocalKillUI.h"

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilder.h"
#include "game/core/GameData.h"
#include "game/core/GameTexts.h"
#include "game/ui/UIReferences.h"

namespace game {

hv_LocalKillUI& hv_LocalKillUI::Create(engine::Transform* parent, const char* name) {
    engine::GameObject& object = engine::UIBuilder::CreateElement(name, parent);
    auto& ui = object.AddComponent<hv_LocalKillUI>();
    engine::Transform* t = &object.transform();
    ui.NameText = engine::UIBuilder::CreateElement("Name", t).AddComponent<engine::Text>();
    ui.ValueText = engine::UIBuilder::CreateElement("Value", t).AddComponent<engine::Text>();
    ui.ExtraText = engine::UIBuilder::CreateElement("Extra", t).AddComponent<engine::Text>();
    ui.Alpha = object.AddComponent<engine::CanvasGroup>();
    return ui;
}

void hv_LocalKillUI::InitIndividual(const KillInfo& info) {
    const hv_GameData* data = hv_GameData::Instance();
    const int perKill = data ? data->ScoreReward.ScorePerKill : 0;
    const int perHead = data ? data->ScoreReward.ScorePerHeadShot : 0;
    // Upper-cased before escaping, so that the change of case cannot alter what Escape() puts in.
    const std::string method = engine::RichText::Escape(ToUpperAscii(info.KillMethod));
    if (auto* t = NameText.get()) t->setText(engine::RichText::Escape(info.Killed));
    if (auto* t = ValueText.get())
        t->setText(ToUpperAscii(info.byHeadShot ? hv_GameTexts::HeadShot : hv_GameTexts::KillingInAction));
    // With 100 points per kill and 50 per head shot, a head shot lists +100 for the weapon and +50
    // on a second line; the two are not summed.
    if (auto* t = ExtraText.get())
        t->setText(info.byHeadShot ? fmt::format("{0} <b>+{1}</b>\n{2} +{3}", method, perKill,
                                                 ToUpperAscii(hv_GameTexts::HeadShot), perHead)
                                   : fmt::format("{0} <b>+{1}</b>", method, perKill));
    // The widget is reused, so its opacity is put back to full before it is switched on.
    if (auto* a = Alpha.get()) a->setAlpha(1.0f);
    gameObject().SetActive(true);
}

void hv_LocalKillUI::Hide() { gameObject().SetActive(false); }

void hv_LocalKillUI::InitMultiple(const KillInfo& info, bool headShot) {
    const hv_GameData* data = hv_GameData::Instance();
    // With headShot the line stands for the bonus alone, so the bonus text takes the place of the
    // victim's name.
    if (auto* t = NameText.get())
        t->setText(headShot ? std::string(hv_GameTexts::HeatShotBonus) : engine::RichText::Escape(info.Killed));
    if (auto* t = ValueText.get())
        t->setText(std::to_string(
                data ? (headShot ? data->ScoreReward.ScorePerHeadShot : data->ScoreReward.ScorePerKill) : 0));
    StartCoroutine(FadeAndDestroy());
}

// Subtracting the frame time makes a fade from full opacity last about one second at whatever
// frame rate. The group is looked up again after each frame, and a missing one leads straight to
// the removal.
engine::Routine hv_LocalKillUI::FadeAndDestroy() {
    co_await engine::WaitForSeconds(MultipleShowTime);
    engine::CanvasGroup* alpha = Alpha.get();
    while (alpha && alpha->alpha() > 0.0f) {
        alpha->setAlpha(alpha->alpha() - engine::Time::deltaTime());
        co_await engine::NextFrame();
        alpha = Alpha.get();
    }
    engine::Destroy(gameObject());
}

}  // namespace game

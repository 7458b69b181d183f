/*
 * Builds the in-match canvas and implements the hub through which the match changes it.
 * BuildMatchInterface creates the elements, collects handles to them in a Widgets struct and gives
 * that struct to the hub as its last step. From then on callers push texts, counts and visibility
 * through the hub, whose methods resolve a handle on each call and draw nothing when it is empty.
 * The hub itself keeps only the handles, the start-count history and the hit counter; what is
 * currently shown lives in the widgets and is read back from them.
 */
#include "game/ui/UIReferences.h"

#include <cctype>

#include <fmt/format.h>

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilder.h"
#include "game/cameras/KillCamUI.h"
#include "game/core/GameTexts.h"
#include "game/core/SceneInstance.h"
#include "game/ui/DamageIndicator.h"
#include "game/ui/KillFeedUI.h"
#include "game/ui/LocalKillUI.h"
#include "game/ui/ModePanels.h"
#include "game/ui/PlayerPanels.h"

namespace game {

namespace {

// Each entry becomes the object's name and is also the key that Slot() compares, so a changed
// spelling here breaks every lookup that uses the old one.
constexpr std::string_view SlotNames[] = {"KillFeed",        "Health",   "Ammo",       "HitMarker",
                                          "DamageIndicator", "NameTags", "Scoreboard", "Chat"};

// Creates a child element with a text on it and returns the text, so the builder can store the
// handle in one expression. Markup in the text is not escaped here; callers showing player names
// escape them first.
engine::Text& AddText(const std::string& name, engine::Transform* parent, const std::string& text = {}) {
    engine::GameObject& object = engine::UIBuilder::CreateElement(name, parent);
    auto& label = object.AddComponent<engine::Text>();
    label.setText(text);
    return label;
}

// The caption is a child object called "Label" under the button. No click action is attached here;
// the button is reached later through KickVoteButton().
engine::Button& AddVoteButton(const std::string& name, engine::Transform* parent, const std::string& label) {
    engine::GameObject& object = engine::UIBuilder::CreateElement(name, parent);
    auto& button = object.AddComponent<engine::Button>();
    AddText("Label", &object.transform(), label);
    return button;
}

// Compares before writing, so a view pushed repeatedly with the same values leaves the labels
// untouched. The comparison is with the stored string, so escaped text must be passed escaped each
// time.
void SetTextIfChanged(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get(); t && t->text() != text) t->setText(text);
}

}  // namespace

hv_UIReferences* hv_UIReferences::Instance() { return SceneInstance<hv_UIReferences>(); }

// An unchanged string is not written again, which lets the clock be pushed more often than its
// text changes.
void hv_UIReferences::SetTimeText(const std::string& text) {
    if (auto* t = m_widgets.time.get(); t && t->text() != text) t->setText(text);
}

std::string hv_UIReferences::timeText() const {
    const auto* t = m_widgets.time.get();
    return t ? t->text() : std::string();
}

// The text is stored even when the line is being hidden, so waitingText() returns the latest text
// whether or not it is visible.
void hv_UIReferences::SetWaitingPlayersText(const std::string& text, bool show) {
    if (auto* t = m_widgets.waiting.get()) {
        t->setText(text);
        t->gameObject().SetActive(show);
    }
}

std::string hv_UIReferences::waitingText() const {
    const auto* t = m_widgets.waiting.get();
    return t ? t->text() : std::string();
}

// Reads the line's own active flag, not that of its parents; a missing widget counts as not shown.
bool hv_UIReferences::isWaitingTextShown() const {
    const auto* t = m_widgets.waiting.get();
    return t && t->gameObject().activeSelf();
}

// Reaching 0 does not close the panel: it stays up until ResetRound() hides it.
void hv_UIReferences::SetCountDown(int count) {
    if (auto* panel = m_widgets.endCountPanel.get()) panel->SetActive(true);
    if (auto* t = m_widgets.endCount.get()) t->setText(std::to_string(count));
}

// The value is recorded before any widget is touched, so the history is complete even without a
// display. For 3, 2, 1, 0 the panel is on for the first three and goes off at 0, while the history
// holds all four.
void hv_UIReferences::SetStartCount(int count) {
    m_startCounts.push_back(count);
    if (auto* t = m_widgets.startCount.get()) t->setText(std::to_string(count));
    if (auto* panel = m_widgets.startCountPanel.get()) panel->SetActive(count >= 1);
}

void hv_UIReferences::ShowCrosshair(bool show) {
    if (auto* c = m_widgets.crosshair.get()) c->SetActive(show);
}

bool hv_UIReferences::isCrosshairShown() const {
    const auto* c = m_widgets.crosshair.get();
    return c && c->activeSelf();
}

void hv_UIReferences::FadeIn() {
    if (auto* fade = m_widgets.fade.get()) {
        // The cover has to be made opaque first: FadeTo takes only a target and a duration, so
        // without this a clear cover would have nothing to fade from.
        fade->setAlpha(1.0f);
        fade->FadeTo(0.0f, 0.5f);
    }
}

// The flag's sense is the reverse of FadeIn(): true here darkens the view to opacity 1, while
// FadeIn() clears it. The present opacity is not reset first.
void hv_UIReferences::FinalFade(bool fadeIn, float seconds) {
    if (auto* fade = m_widgets.fade.get()) fade->FadeTo(fadeIn ? 1.0f : 0.0f, seconds);
}

// Gives where the fade is heading, not the opacity at this moment. Without a cover it answers 0,
// the same as a clear one.
float hv_UIReferences::fadeTarget() const {
    const auto* fade = m_widgets.fade.get();
    return fade ? fade->fadeTarget() : 0.0f;
}

void hv_UIReferences::ShowMatchInformation() {
    if (auto* t = m_widgets.matchInfo.get()) t->gameObject().SetActive(true);
}

// The view is switched on before its panel is filled. When switching off, killer and gunID are
// ignored and the panel keeps its last contents.
void hv_UIReferences::OnKillCam(bool active, const std::string& killer, int gunID) {
    engine::GameObject* k = m_widgets.killCam.get();
    if (!k) return;
    k->SetActive(active);
    if (hv_KillCamUI* panel = k->GetComponent<hv_KillCamUI>(); panel && active) panel->Show(killer, gunID);
}

void hv_UIReferences::SetFinalText(const std::string& winnerName, RoundStyle style) {
    if (auto* panel = m_widgets.finalPanel.get()) panel->SetActive(true);
    if (auto* heading = m_widgets.finalHeading.get())
        heading->setText(
                std::string(style == RoundStyle::OneMacht ? hv_GameTexts::FinalOneMatch : hv_GameTexts::FinalRounds));
    // Capitals come before escaping, so that only the name and the winner text are upper-cased and
    // not anything the escaping adds.
    if (auto* winner = m_widgets.finalWinner.get())
        winner->setText(
                engine::RichText::Escape(ToUpperAscii(fmt::format("{0} {1}", winnerName, hv_GameTexts::FinalWinner))));
}

// Only visibility changes; the old texts stay in the hidden labels until SetFinalText() or
// SetCountDown() overwrites them. The start countdown and the waiting line are not touched.
void hv_UIReferences::ResetRound() {
    if (auto* panel = m_widgets.finalPanel.get()) panel->SetActive(false);
    if (auto* panel = m_widgets.endCountPanel.get()) panel->SetActive(false);
    if (auto* k = m_widgets.killCam.get()) k->SetActive(false);
}

void hv_UIReferences::SetKillFeed(const KillFeed& feed) {
    engine::GameObject* panel = m_widgets.killFeedPanel.get();
    if (!panel) return;
    hv_KillFeedUI& line = hv_KillFeedUI::Create(&panel->transform());
    line.transform().SetAsFirstSibling();
    line.Init(feed);
    // Any client may raise lines: beyond the cap the oldest go at once.
    int kept = 0;
    // New lines are inserted as first sibling, so the walk goes from newest to oldest. With 8 live
    // lines and a ninth just added, kept reaches 9 at the last child, and that oldest line is
    // destroyed.
    for (int i = 0; i < panel->transform().childCount(); ++i) {
        engine::GameObject& child = panel->transform().GetChild(i)->gameObject();
        // A line marked for destruction can still be listed as a child. Counting it would use up a
        // place under the cap and could remove a live line too early.
        if (child.isDestroying()) continue;
        if (++kept > MaxKillFeedLines) engine::Destroy(child);
    }
}

// Any display value other than 0 takes the stacked path. Display 0 reuses one widget, while the
// stacked path creates a new object for each line.
void hv_UIReferences::SetLocalKillFeed(const KillInfo& info, int display) {
    if (display == 0) {
        if (auto* widget = m_widgets.individualKill.get()) widget->InitIndividual(info);
        return;
    }
    engine::GameObject* panel = m_widgets.localKillPanel.get();
    if (!panel) return;
    // The bonus line is inserted first because the kill line then also goes in as first sibling
    // and pushes it down one place. Swapping the two blocks would put the bonus on top.
    if (info.byHeadShot) {
        hv_LocalKillUI& bonus = hv_LocalKillUI::Create(&panel->transform(), "LocalKillLine");
        bonus.transform().SetAsFirstSibling();
        bonus.InitMultiple(info, true);
    }
    hv_LocalKillUI& line = hv_LocalKillUI::Create(&panel->transform(), "LocalKillLine");
    line.transform().SetAsFirstSibling();
    line.InitMultiple(info, false);
}

void hv_UIReferences::HideIndividualKill() {
    if (auto* widget = m_widgets.individualKill.get()) widget->Hide();
}

// Reads the lines back from the panel's children, whose order is already newest first. Markup is
// stripped, so the result is the plain text a player sees.
std::vector<std::string> hv_UIReferences::killFeedTexts() const {
    std::vector<std::string> out;
    const engine::GameObject* panel = m_widgets.killFeedPanel.get();
    if (!panel) return out;
    for (int i = 0; i < panel->transform().childCount(); ++i) {
        engine::Transform* child = panel->transform().GetChild(i);
        const hv_KillFeedUI* line = child ? child->gameObject().GetComponent<hv_KillFeedUI>() : nullptr;
        // Skips children that are not feed lines, and lines on their way out that are still
        // attached to the panel.
        if (!line || line->gameObject().isDestroying()) continue;
        std::string text;
        for (const auto* part : {line->KillerText.get(), line->WeaponText.get(), line->KilledText.get()}) {
            // Hidden or empty parts are left out together with their space: with no weapon text,
            // "A" and "B" give "A B" with a single space.
            if (!part || !part->gameObject().activeSelf() || part->text().empty()) continue;
            if (!text.empty()) text += ' ';
            text += engine::RichText::Strip(part->text());
        }
        out.push_back(text);
    }
    return out;
}

// These four hand out plain pointers that are null when the widget is missing or gone. Callers
// should test them and fetch them again rather than keep them, since a stored pointer does not
// follow the widget's lifetime.
engine::Text* hv_UIReferences::HealthText() const { return m_widgets.healthText.get(); }
engine::Image* hv_UIReferences::HealthBar() const { return m_widgets.healthBar.get(); }
engine::CanvasGroup* hv_UIReferences::DamageOverlay() const { return m_widgets.damageOverlay.get(); }
hv_DamageIndicator* hv_UIReferences::DamageIndicator() const { return m_widgets.damageIndicator.get(); }

// The count goes up even when there is no marker to show, so hitMarkers() reports confirmed hits
// and not displays.
void hv_UIReferences::OnHit() {
    ++m_hitMarkers;
    if (auto* marker = m_widgets.hitMarker.get()) marker->SetActive(true);
}

void hv_UIReferences::OnSpawnCount(int count) {
    if (auto* t = m_widgets.spawnCount.get()) {
        t->setText(std::to_string(count));
        t->gameObject().SetActive(count > 0);
    }
}

// Takes the whole state of the vote on each call and writes only the differences, so the same view
// can be passed repeatedly.
void hv_UIReferences::SetKickVote(const KickVoteView& view) {
    engine::GameObject* panel = m_widgets.kickVotePanel.get();
    if (!panel) return;
    if (panel->activeSelf() != view.shown) panel->SetActive(view.shown);
    // A hidden panel keeps its old texts; they are brought up to date by the next view that is
    // shown.
    if (!view.shown) return;
    // Nick names are shown as they are, never read as markup; the own-vote line carries the system's colours.
    SetTextIfChanged(m_widgets.kickQuestion, engine::RichText::Escape(view.question));
    SetTextIfChanged(m_widgets.kickVoteBy, engine::RichText::Escape(view.voteBy));
    SetTextIfChanged(m_widgets.kickOwnVote, view.ownVote);
    SetTextIfChanged(m_widgets.kickOutcome, engine::RichText::Escape(view.outcome));
    SetTextIfChanged(m_widgets.kickYes, std::to_string(view.yes));
    SetTextIfChanged(m_widgets.kickNo, std::to_string(view.no));
    SetTextIfChanged(m_widgets.kickTime, std::to_string(view.secondsLeft));
    // The buttons are switched apart from the panel, so the question and counts can remain visible
    // after the local player may no longer vote.
    for (auto* button : {m_widgets.kickYesButton.get(), m_widgets.kickNoButton.get()})
        if (button && button->gameObject().activeSelf() != view.buttons) button->gameObject().SetActive(view.buttons);
}

engine::Button* hv_UIReferences::KickVoteButton(bool yes) const {
    return (yes ? m_widgets.kickYesButton : m_widgets.kickNoButton).get();
}

void hv_UIReferences::SetIdleWarning(const std::string& text, bool show) {
    engine::Text* t = m_widgets.idleWarning.get();
    if (!t) return;
    SetTextIfChanged(m_widgets.idleWarning, text);
    if (t->gameObject().activeSelf() != show) t->gameObject().SetActive(show);
}

// An index outside the list is ignored, which also covers calls made before the widgets are wired,
// when the list is empty.
void hv_UIReferences::SetFlagIcon(int index, const engine::Vector4& rect, engine::Color color, bool visible) {
    if (index < 0 || index >= static_cast<int>(m_widgets.flagIcons.size())) return;
    engine::Image* icon = m_widgets.flagIcons[static_cast<size_t>(index)].get();
    if (!icon) return;
    if (icon->gameObject().activeSelf() != visible) icon->gameObject().SetActive(visible);
    // A hidden icon keeps its last place and colour, so rect and color do not matter when visible
    // is false.
    if (!visible) return;
    // The rectangle counts from the screen's top-left corner; the element hangs from the canvas's top-left.
    engine::RectTransform& place = engine::UIBuilder::RectOf(icon->gameObject());
    // Converts screen pixels to canvas units; a scale that is not positive counts as 1 to avoid
    // dividing by zero. At scale 2, the rectangle (200, 100, 64, 32) gives position (100, -50) and
    // size 32 by 16. The vertical position is negated because canvas positions grow upwards while
    // the rectangle counts downwards.
    const float scale = place.pixelScale() > 0.0f ? place.pixelScale() : 1.0f;
    place.setAnchoredPosition(engine::Vector2(rect.x / scale, -rect.y / scale));
    place.setSizeDelta(engine::Vector2(rect.z / scale, rect.w / scale));
    icon->setColor(color);
}

// A linear search by exact, case-sensitive object name. Renaming a slot object at run time would
// make it unreachable here.
engine::GameObject* hv_UIReferences::Slot(std::string_view name) const {
    for (const auto& slot : m_widgets.slots)
        if (auto* object = slot.get(); object && object->name() == name) return object;
    return nullptr;
}

std::string ToUpperAscii(std::string_view text) {
    std::string out(text);
    // Tests the letter range directly, so the result does not depend on the locale and the bytes
    // of multi-byte UTF-8 characters pass unchanged.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Elements that appear only on some event are switched off as they are built, so a new scene
// starts without them. The object names serve as lookup paths and must stay as they are. Each call
// creates another complete canvas.
engine::GameObject& BuildMatchInterface() {
    engine::GameObject& root = engine::UIBuilder::CreateCanvas("MatchUI", 10);
    engine::Transform* r = &root.transform();
    auto& hub = root.AddComponent<hv_UIReferences>();

    // Filled locally first; the hub's own handles stay empty until setWidgets() at the end.
    hv_UIReferences::Widgets w;
    w.time = AddText("TimeText", r);
    w.waiting = AddText("WaitingText", r);
    w.waiting->gameObject().SetActive(false);
    w.matchInfo = AddText("MatchInformation", r, "MATCH");
    w.matchInfo->gameObject().SetActive(false);
    engine::GameObject& crosshair = engine::UIBuilder::CreateElement("Crosshair", r);
    crosshair.SetActive(false);
    w.crosshair = crosshair;
    engine::GameObject& fade = engine::UIBuilder::CreateElement("FadeCover", r);
    w.fade = fade.AddComponent<engine::CanvasGroup>();
    // The cover starts clear by opacity, not by being inactive, so FadeIn() and FinalFade() need
    // not activate it.
    w.fade->setAlpha(0.0f);
    engine::GameObject& startPanel = engine::UIBuilder::CreateElement("StartCountDown", r);
    w.startCount = AddText("StartCountText", &startPanel.transform());
    startPanel.SetActive(false);
    w.startCountPanel = startPanel;
    engine::GameObject& endPanel = engine::UIBuilder::CreateElement("EndCountDown", r);
    w.endCount = AddText("EndCountText", &endPanel.transform());
    endPanel.SetActive(false);
    w.endCountPanel = endPanel;
    engine::GameObject& finalPanel = engine::UIBuilder::CreateElement("FinalPanel", r);
    w.finalHeading = AddText("FinalHeading", &finalPanel.transform());
    w.finalWinner = AddText("FinalWinner", &finalPanel.transform());
    finalPanel.SetActive(false);
    w.finalPanel = finalPanel;
    engine::GameObject& killCam = engine::UIBuilder::CreateElement("KillCamView", r);
    // The kill-camera panel is built onto the view object itself, which is where OnKillCam() looks
    // for its component.
    hv_KillCamUI::Build(killCam);
    killCam.SetActive(false);
    w.killCam = killCam;
    for (std::string_view name : SlotNames)
        w.slots.emplace_back(engine::UIBuilder::CreateElement(std::string(name), r));
    // Receives the struct with the slots already created and adds the player panels' handles to
    // it.
    BuildPlayerPanels(w);

    engine::GameObject& kickPanel = engine::UIBuilder::CreateElement("KickVotePanel", r);
    engine::Transform* k = &kickPanel.transform();
    w.kickQuestion = AddText("KickQuestion", k);
    w.kickVoteBy = AddText("KickVoteBy", k);
    w.kickYes = AddText("KickYesCount", k, "0");
    w.kickNo = AddText("KickNoCount", k, "0");
    w.kickTime = AddText("KickTimeLeft", k);
    w.kickOwnVote = AddText("KickOwnVote", k);
    w.kickOutcome = AddText("KickOutcome", k);
    w.kickYesButton = AddVoteButton("KickYesButton", k, "YES");
    w.kickNoButton = AddVoteButton("KickNoButton", k, "NO");
    kickPanel.SetActive(false);
    w.kickVotePanel = kickPanel;
    w.idleWarning = AddText("IdleWarning", r);
    w.idleWarning->gameObject().SetActive(false);
    for (int i = 0; i < hv_UIReferences::FlagIcons; ++i) {
        engine::GameObject& icon = engine::UIBuilder::CreateElement(fmt::format("FlagIcon{}", i + 1), r);
        engine::RectTransform& place = engine::UIBuilder::RectOf(icon);
        // Both anchors and the pivot sit at the canvas's top-left corner, (0, 1). SetFlagIcon()
        // relies on this: with another anchor or pivot its offsets would place the icon elsewhere.
        place.setAnchorMin(engine::Vector2(0.0f, 1.0f));
        place.setAnchorMax(engine::Vector2(0.0f, 1.0f));
        place.setPivot(engine::Vector2(0.0f, 1.0f));
        w.flagIcons.emplace_back(icon.AddComponent<engine::Image>());
        icon.SetActive(false);
    }

    // Team death match panel.
    engine::GameObject& tdm = engine::UIBuilder::CreateElement("TeamDeathMatchUI", r);
    // The component sits on the outer object and only the Content child is switched off, so hiding
    // the panel does not deactivate the component's own object. The other mode panel and the
    // results screen are built the same way.
    auto& tdmUI = tdm.AddComponent<hv_TeamDeathMatchUI>();
    engine::GameObject& tdmContent = engine::UIBuilder::CreateElement("Content", &tdm.transform());
    tdmUI.Content = tdmContent;
    tdmUI.Team1ScoreText = AddText("Team1ScoreText", &tdmContent.transform(), "0");
    tdmUI.Team2ScoreText = AddText("Team2ScoreText", &tdmContent.transform(), "0");
    tdmUI.Team1UI.emplace_back(tdmUI.Team1ScoreText.get());
    tdmUI.Team2UI.emplace_back(tdmUI.Team2ScoreText.get());
    tdmContent.SetActive(false);

    // Free-for-all panel.
    engine::GameObject& ffa = engine::UIBuilder::CreateElement("FreeForAllUI", r);
    auto& ffaUI = ffa.AddComponent<hv_FreeForAllUI>();
    engine::GameObject& ffaContent = engine::UIBuilder::CreateElement("Content", &ffa.transform());
    ffaUI.Content = ffaContent;
    ffaUI.ScoreText = AddText("ScoreText", &ffaContent.transform());
    ffaContent.SetActive(false);

    // Results screen.
    engine::GameObject& results = engine::UIBuilder::CreateElement("GameFinish", r);
    auto& finish = results.AddComponent<hv_GameFinish>();
    engine::GameObject& resultsContent = engine::UIBuilder::CreateElement("Content", &results.transform());
    finish.Content = resultsContent;
    finish.List = engine::UIBuilder::CreateElement("ResultsList", &resultsContent.transform());
    resultsContent.SetActive(false);

    // Must come after the last handle is stored, since w is moved from here. Anything added to it
    // later would not reach the hub.
    hub.setWidgets(std::move(w));
    return root;
}

}  // namespace game

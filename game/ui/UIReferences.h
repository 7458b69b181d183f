#pragma once
// The in-match interface hub: one per map scene, built by BuildMatchInterface. It owns the widgets the match
// drives (time, waiting text, countdowns, crosshair, fade, match information, final panel, results) and named
// slots where later panels (kill feed, health, ammunition, hit marker, damage indicator, name tags,
// scoreboard) attach. Every widget has a fixed object name, so tests and the headless runner read it with
// engine::UIQuery ("MatchUI/TimeText", "FinalPanel/FinalWinner" ...).
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vector4.h"
#include "engine/scene/Behaviour.h"
#include "game/core/Enums.h"
#include "game/core/Records.h"

namespace engine {
class GameObject;
class Image;
class Text;
class CanvasGroup;
class Button;
}  // namespace engine

namespace game {

class hv_DamageIndicator;
class hv_LocalKillUI;

class hv_UIReferences : public engine::Behaviour {
public:
    /// The scene's hub; null when the scene has none.
    static hv_UIReferences* Instance();

    // ---- Clock and waiting ----
    /// The remaining-time text ("mm:ss").
    void SetTimeText(const std::string& text);
    std::string timeText() const;
    /// Shows (or hides) the waiting line with `text`.
    void SetWaitingPlayersText(const std::string& text, bool show);
    std::string waitingText() const;
    bool isWaitingTextShown() const;

    // ---- Countdowns ----
    /// The end-of-round countdown (10 .. 0).
    void SetCountDown(int count);
    /// The start countdown display: every tick, 0 included; the display hides itself below 1.
    void SetStartCount(int count);
    /// Every value shown on the start countdown display in this scene, in order.
    const std::vector<int>& startCounts() const { return m_startCounts; }

    // ---- Player view ----
    void ShowCrosshair(bool show);
    bool isCrosshairShown() const;
    /// Starts the fade-in from black (0.5 s).
    void FadeIn();
    /// Fades the cover to black (`fadeIn`) or clear over `seconds`; the respawn wait ends its view with it.
    void FinalFade(bool fadeIn, float seconds);
    /// The fade cover's target opacity (1 black, 0 clear).
    float fadeTarget() const;
    /// Shows the match-information display (first spawn only).
    void ShowMatchInformation();
    /// Switches the kill-camera view; switched on, its panel shows the killer and the weapon.
    void OnKillCam(bool active, const std::string& killer, int gunID);

    // ---- End of round ----
    /// Activates the final panel: heading by round style, "{name} {FinalWinner}" in capitals. `winnerName` is
    /// plain text (a nick name may be): it is shown as it is, never read as markup.
    void SetFinalText(const std::string& winnerName, RoundStyle style);
    /// Hides the final panel, the end countdown and the kill camera view for a new round.
    void ResetRound();

    // ---- Kill feed ----
    static constexpr int MaxKillFeedLines = 8;
    /// Adds a line for the record at the top of the kill-feed panel.
    void SetKillFeed(const KillFeed& feed);
    /// Shows a kill of the local player: display 0 on the individual widget, 1 as stacked lines (a head
    /// shot adds the bonus line under the kill line).
    void SetLocalKillFeed(const KillInfo& info, int display);
    /// Hides the individual local-kill widget.
    void HideIndividualKill();
    /// The shown kill-feed lines' texts, newest first ("killer weapon killed", or the message).
    std::vector<std::string> killFeedTexts() const;

    // ---- Health ----
    engine::Text* HealthText() const;
    engine::Image* HealthBar() const;
    /// The damage overlay's opacity group.
    engine::CanvasGroup* DamageOverlay() const;
    hv_DamageIndicator* DamageIndicator() const;
    /// The crosshair's hit marker: a hit of the local player's shot was confirmed.
    void OnHit();
    int hitMarkers() const { return m_hitMarkers; }
    /// Spawn protection seconds left (hidden at 0).
    void OnSpawnCount(int count);

    // ---- Kick vote, idle warning, flag icons ----
    /// What the kick-vote panel shows while a vote runs (and for a while after it closed).
    struct KickVoteView {
        bool shown = false;
        std::string question, voteBy, ownVote, outcome;
        int yes = 0, no = 0, secondsLeft = 0;
        bool buttons = false;  // the local player may still vote
    };
    void SetKickVote(const KickVoteView& view);
    /// The panel's vote buttons (the vote wires them).
    engine::Button* KickVoteButton(bool yes) const;
    /// The idle countdown line.
    void SetIdleWarning(const std::string& text, bool show);
    /// Places flag `index`'s icon (0 or 1) at `rect` (left, top from the top of the screen, width, height in
    /// pixels), tinted `color`; hidden when not `visible`.
    void SetFlagIcon(int index, const engine::Vector4& rect, engine::Color color, bool visible);
    static constexpr int FlagIcons = 2;

    /// A named slot for later panels ("KillFeed", "Health", "Ammo", "HitMarker", "DamageIndicator",
    /// "NameTags", "Scoreboard"); null for an unknown name.
    engine::GameObject* Slot(std::string_view name) const;

    /// Wiring done by BuildMatchInterface.
    struct Widgets {
        engine::Ref<engine::Text> time, waiting, startCount, endCount, finalHeading, finalWinner, matchInfo;
        engine::Ref<engine::GameObject> crosshair, finalPanel, endCountPanel, killCam, startCountPanel;
        engine::Ref<engine::CanvasGroup> fade;
        std::vector<engine::Ref<engine::GameObject>> slots;
        // Player panels (BuildPlayerPanels).
        engine::Ref<engine::GameObject> killFeedPanel, localKillPanel, hitMarker;
        engine::Ref<hv_LocalKillUI> individualKill;
        engine::Ref<engine::Text> healthText, spawnCount;
        engine::Ref<engine::Image> healthBar;
        engine::Ref<engine::CanvasGroup> damageOverlay;
        engine::Ref<hv_DamageIndicator> damageIndicator;
        // Kick vote, idle warning and flag icons.
        engine::Ref<engine::GameObject> kickVotePanel;
        engine::Ref<engine::Text> kickQuestion, kickVoteBy, kickYes, kickNo, kickTime, kickOwnVote, kickOutcome;
        engine::Ref<engine::Button> kickYesButton, kickNoButton;
        engine::Ref<engine::Text> idleWarning;
        std::vector<engine::Ref<engine::Image>> flagIcons;
    };
    void setWidgets(Widgets widgets) { m_widgets = std::move(widgets); }

private:
    Widgets m_widgets;
    std::vector<int> m_startCounts;
    int m_hitMarkers = 0;
};

/// Upper-cases ASCII letters (other characters stay as they are).
std::string ToUpperAscii(std::string_view text);

/// Builds the in-match interface into the active scene ("MatchUI" canvas with the hub, the mode score panels,
/// the start countdown and the results screen) and returns its root.
engine::GameObject& BuildMatchInterface();

}  // namespace game

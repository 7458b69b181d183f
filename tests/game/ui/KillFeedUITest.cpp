#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIQuery.h"
#include "game/core/GameData.h"
#include "game/network/Extensions.h"
#include "game/player/KillFeed.h"
#include "game/ui/KillFeedUI.h"
#include "game/ui/UIReferences.h"
#include "realtime/scene/Network.h"
#include "tests/support/TestWorld.h"

using namespace game;

namespace {

// The in-match interface and the kill feed of a scene outside any room: lines are this client's alone.
struct FeedScene {
    FeedScene() {
        realtime::Network::setNickName("Me");
        tw->BeginConstruction();
        hub = BuildMatchInterface().GetComponent<hv_UIReferences>();
        feed = &engine::GameObject::Create("KillFeed").AddComponent<hv_KillFeed>();
        tw->EndConstruction();
        tw.Step(1);
    }
    /// The newest feed line.
    hv_KillFeedUI* Newest() const {
        const engine::UIQuery ui;
        return ui.Get<hv_KillFeedUI>("KillFeedPanel/KillFeedLine");
    }
    std::string IndividualName() const {
        const engine::UIQuery ui;
        return ui.IsVisible("IndividualKill") ? ui.ReadText("IndividualKill/Name").value_or("") : "";
    }

    hvtest::TestWorld tw;
    hv_UIReferences* hub = nullptr;
    hv_KillFeed* feed = nullptr;
};

// The non-empty texts below a panel, in order.
std::vector<std::string> Texts(const char* panel) {
    std::vector<std::string> out;
    for (std::string& text : engine::UIQuery().ReadTexts(panel))
        if (!text.empty()) out.push_back(std::move(text));
    return out;
}

KillInfo Kill(const std::string& killed, bool headShot = false) {
    KillInfo info;
    info.Killer = "Me";
    info.Killed = killed;
    info.KillMethod = "Rifle";
    info.byHeadShot = headShot;
    return info;
}

}  // namespace

// The local player's name is drawn in the highlight colour, killer or victim; other names in team colours,
// the victim's of the side opposite the killer's.
TEST(KillFeed, WeaponKillLineColoursNamesBySideAndHighlightsTheLocalPlayer) {
    struct Case {
        const char* killer;
        const char* killed;
        Team team;
        bool killerLit, killedLit;
        Team killedTeam;
    };
    for (const Case& c : {Case{"Me", "Bob", Team::Team1, true, false, Team::Team2},
                          Case{"Ann", "Me", Team::Team2, false, true, Team::Team1},
                          Case{"Ann", "Bob", Team::None, false, false, Team::None}}) {
        SCOPED_TRACE(std::string(c.killer) + " killed " + c.killed);
        FeedScene s;
        s.feed->SendKillMessageEvent(c.killer, c.killed, 0, c.team, true);
        hv_KillFeedUI* line = s.Newest();
        ASSERT_NE(line, nullptr);
        const engine::Color lit = hv_GameData::Instance()->highLightColor;
        EXPECT_EQ(line->KillerText->color(), c.killerLit ? lit : hv_Extensions::GetTeamColor(c.team, 1.0f));
        EXPECT_EQ(line->KilledText->color(), c.killedLit ? lit : hv_Extensions::GetTeamColor(c.killedTeam, 1.0f));
        EXPECT_TRUE(line->KillTypeImage->gameObject().activeSelf());
    }
}

// A name from another client is shown as it is, never read as markup; the team colour comes first.
TEST(KillFeed, HighlightLineShowsTheNameInItsTeamColourAsPlainText) {
    FeedScene s;
    s.feed->SendTeamHighlightMessage("<b>Eve</b>", "Has committed suicide", Team::Team1);
    const std::string colour = engine::ToHtmlStringRGB(hv_Extensions::GetTeamColor(Team::Team1));
    EXPECT_EQ(s.Newest()->KillerText->text().rfind("<color=#" + colour + ">", 0), 0u);
    ASSERT_FALSE(s.hub->killFeedTexts().empty());
    EXPECT_EQ(s.hub->killFeedTexts().front(), "<b>Eve</b> Has committed suicide");
}

// Newest line on top; every line leaves 10 s later after its fade.
TEST(KillFeed, NewestLineIsOnTopAndLinesLeaveAfterTenSeconds) {
    FeedScene s;
    s.feed->SendMessageEvent("first", false);
    s.feed->SendMessageEvent("second", true);
    std::vector<std::string> texts = s.hub->killFeedTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "second");
    EXPECT_EQ(texts[1], "first");
    s.tw.StepSeconds(9.5);
    EXPECT_EQ(s.hub->killFeedTexts().size(), texts.size());
    s.tw.StepSeconds(2.0);
    EXPECT_TRUE(s.hub->killFeedTexts().empty());
}

// Individual mode shows quick kills one after another, each for its show time plus the closing animation.
TEST(KillFeed, QuickLocalKillsAreShownOneAfterAnother) {
    FeedScene s;
    for (const char* name : {"A", "B", "C"}) s.feed->NewLocalKill(Kill(name));
    EXPECT_EQ(s.IndividualName(), "A");
    s.tw.StepSeconds(3.6);
    EXPECT_EQ(s.IndividualName(), "B");
    s.tw.StepSeconds(3.5);
    EXPECT_EQ(s.IndividualName(), "C");
    s.tw.StepSeconds(3.5);
    EXPECT_EQ(s.IndividualName(), "");
    EXPECT_TRUE(s.feed->localKillsQueque.empty());
}

// Multiple mode stacks lines: a head shot adds the kill line on top and the bonus under it, and later kills
// are still shown.
TEST(KillFeed, MultipleModeStacksHeadShotBonusUnderTheKill) {
    FeedScene s;
    s.feed->m_LocalKillDisplay = hv_KillFeed::LocalKillDisplay::Multiple;
    hv_GameData::Instance()->ScoreReward.ScorePerKill = 100;
    hv_GameData::Instance()->ScoreReward.ScorePerHeadShot = 50;
    s.feed->NewLocalKill(Kill("A", true));
    std::vector<std::string> lines = Texts("LocalKillPanel");
    EXPECT_EQ(lines, (std::vector<std::string>{"A", "100", "HeadShot Bonus", "50"}));
    s.feed->NewLocalKill(Kill("B"));
    lines = Texts("LocalKillPanel");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "B");
}

// Lines anyone may raise cannot fill the screen: beyond the cap the oldest go.
TEST(KillFeed, PanelKeepsTheNewestLinesUpToItsCap) {
    FeedScene s;
    for (int i = 0; i < 12; ++i) s.feed->SendMessageEvent("line " + std::to_string(i), true);
    s.tw.Step(1);
    const std::vector<std::string> texts = s.hub->killFeedTexts();
    ASSERT_EQ(texts.size(), static_cast<size_t>(hv_UIReferences::MaxKillFeedLines));
    EXPECT_EQ(texts.front(), "line 11");
}

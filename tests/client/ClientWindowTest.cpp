// hv-client in a real window system: what a person would see in the lobby and in a match, scripted input, quit.
#include <unistd.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tests/client/ClientRun.h"

namespace {

using clienttest::ClientResult;
using clienttest::Picture;

// Each test starts its own X server (well under a second), so no test depends on another's display.
class ClientWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_display.ok()) GTEST_SKIP() << m_display.problem();
    }
    ClientResult Run(std::vector<std::string> args, int frames, const std::string& script = {}) {
        return clienttest::RunClient(m_display, std::move(args), frames, script);
    }
    const clienttest::VirtualDisplay& display() const { return m_display; }

private:
    clienttest::VirtualDisplay m_display;
};

bool HasText(const nlohmann::json& report, const std::string& part) {
    for (const auto& text : report["texts"])
        if (text.get<std::string>().find(part) != std::string::npos) return true;
    return false;
}

// Brightest pixel within `radius` of (x, y).
int Brightest(const Picture& p, int x, int y, int radius) {
    int best = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
            const unsigned char* c = p.At(px, py);
            best = std::max(best, std::min({int(c[0]), int(c[1]), int(c[2])}));
        }
    return best;
}

// Pixels near a body's point on the screen in its side's colour (red over blue, or blue over red).
int SideColouredPixels(const Picture& p, const nlohmann::json& body) {
    const int x = static_cast<int>(body["x"].get<double>()), y = static_cast<int>(body["y"].get<double>());
    const auto& want = body["color"];
    const int strongest = want[0] > want[2] ? 0 : 2;
    int hits = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const unsigned char* c = p.At(std::clamp(x + dx, 0, p.width - 1), std::clamp(y + dy, 0, p.height - 1));
            if (c[strongest] > c[2 - strongest] + 20) ++hits;
        }
    return hits;
}

double Distance(const nlohmann::json& a, const nlohmann::json& b) {
    double sum = 0;
    for (int i = 0; i < 3; ++i) sum += std::pow(a[i].get<double>() - b[i].get<double>(), 2);
    return std::sqrt(sum);
}

TEST_F(ClientWindow, TheLobbyShowsTheNameWindowAndSignsInWithTheGivenName) {
    const ClientResult r = Run({"--name", "Ann"}, 300);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.picture.width, 640) << r.output;
    ASSERT_EQ(r.picture.height, 360);
    EXPECT_GT(r.picture.DistinctColours(), 8) << "the frame is blank";
    EXPECT_EQ(r.report["scene"], "MainMenu");
    EXPECT_GT(r.report["widgets"].get<int>(), 3) << r.report["ui"].get<std::string>();
    // Signed in: the room list is up and the top menu shows the name.
    EXPECT_TRUE(HasText(r.report, "Ann")) << r.report["texts"].dump();
}

TEST_F(ClientWindow, AMatchFrameWithBotsShowsTheWorldTheHudAndTheCrosshair) {
    const ClientResult r = Run({"--match", "Outpost", "--players", "8"}, 600);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.report["scene"], "Outpost") << r.output;
    ASSERT_FALSE(r.report["player"].is_null()) << "the local player did not spawn\n" << r.report["ui"];
    EXPECT_GT(r.picture.DistinctColours(), 16) << "the frame is blank";
    EXPECT_GT(r.report["drawCalls"].get<int>(), 10);
    // The crosshair sits at the centre of the screen and is drawn there, bright over the world.
    ASSERT_FALSE(r.report["crosshair"].is_null()) << r.report["ui"];
    EXPECT_NEAR(r.report["crosshair"][0].get<double>(), 320.0, 2.0);
    EXPECT_NEAR(r.report["crosshair"][1].get<double>(), 180.0, 2.0);
    EXPECT_GT(Brightest(r.picture, 320, 180 - 8, 2), 220);
    // The match clock is on the HUD.
    bool clock = false;
    for (const auto& text : r.report["texts"]) clock = clock || text.get<std::string>().find(':') != std::string::npos;
    EXPECT_TRUE(clock) << r.report["texts"].dump();
    // Where a body is in view (near enough to be more than a few pixels), its side's colour is on the screen there.
    int near = 0;
    for (const auto& body : r.report["bodies"]) {
        if (body["distance"].get<double>() > 40.0) continue;
        ++near;
        EXPECT_GT(SideColouredPixels(r.picture, body), 5) << "no body colour at " << body.dump();
    }
    EXPECT_GT(near, 0) << "no bot in view: " << r.report["bodies"].dump();
}

TEST_F(ClientWindow, ScriptedKeysMouseAndTouchesMoveTheLocalPlayerAndFire) {
    // The start countdown is over by about frame 480; walk forward for a second, turn with the mouse and pull
    // the trigger.
    const std::string script = "500 key down W\n"
                               "560 key up W\n"
                               "565 mouse move 120 0\n"
                               "570 mouse down 1\n"
                               "600 mouse up 1\n";
    const ClientResult still = Run({"--match", "Arena", "--players", "1", "--no-bots"}, 610);
    const ClientResult moved = Run({"--match", "Arena", "--players", "1", "--no-bots"}, 610, script);
    ASSERT_EQ(moved.exitCode, 0) << moved.output;
    ASSERT_FALSE(still.report["player"].is_null()) << still.report["ui"];
    ASSERT_FALSE(moved.report["player"].is_null()) << moved.report["ui"];
    EXPECT_GT(Distance(moved.report["player"]["position"], still.report["player"]["position"]), 1.0);
    EXPECT_GT(Distance(moved.report["player"]["forward"], still.report["player"]["forward"]), 0.05) << "no turn";
    ASSERT_TRUE(moved.report["player"].contains("bullets"));
    EXPECT_LT(moved.report["player"]["bullets"].get<int>(), still.report["player"]["bullets"].get<int>()) << "no shot";

    // A finger on the on-screen move stick (bottom left), pushed up, walks too.
    const std::string touches = "500 touch down 7 0.175 0.75\n"
                                "502 touch move 7 0.175 0.55\n"
                                "560 touch up 7 0.175 0.55\n";
    const ClientResult touched = Run({"--match", "Arena", "--players", "1", "--no-bots", "--touch"}, 610, touches);
    ASSERT_FALSE(touched.report["player"].is_null()) << touched.output;
    EXPECT_TRUE(touched.report["touchControls"].get<bool>());
    EXPECT_GT(Distance(touched.report["player"]["position"], still.report["player"]["position"]), 1.0);
}

// Settings changed on the settings screen (through its widgets, and a key pressed for a rebinding) hold after a
// restart and act: the mouse look's sensitivity, the master and the mixer's effects volume, the fog, and fire on
// the new key.
TEST_F(ClientWindow, SettingsChangedOnTheSettingsScreenHoldAfterARestartAndAreApplied) {
    const std::filesystem::path prefs = std::filesystem::path(HV_BINARY_DIR) / "tests" / "client" /
                                        ("settings-" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(prefs);
    const std::string change = "10 key down F10\n"
                               "11 key up F10\n"
                               "20 ui slider ClientSettingsWindow/SensitivitySlider 7.5\n"
                               "21 ui slider ClientSettingsWindow/EffectsVolumeSlider 0.25\n"
                               "21 ui slider ClientSettingsWindow/MasterVolumeSlider 0.6\n"
                               "22 ui toggle ClientSettingsWindow/FogToggle off\n"
                               "23 ui click KeyBindings/RebindFire\n"
                               "30 key down F\n"
                               "31 key up F\n";
    const ClientResult changed = Run({"--prefs", prefs.string()}, 40, change);
    ASSERT_EQ(changed.exitCode, 0) << changed.output;
    EXPECT_TRUE(changed.report["settings"]["settingsOpen"].get<bool>());
    EXPECT_EQ(changed.report["settings"]["bindings"]["Fire"], "F") << changed.output;
    EXPECT_TRUE(HasText(changed.report, "Fire: F")) << changed.report["texts"].dump();

    // Restarted on the same stored settings, in a match: F fires, the left mouse button no longer does.
    const std::vector<std::string> match = {"--prefs", prefs.string(), "--match", "Arena", "--players",
                                            "1",       "--no-bots"};
    const ClientResult still = Run(match, 560);
    const ClientResult fired = Run(match, 560, "500 key down F\n530 key up F\n");
    const ClientResult clicked = Run(match, 560, "500 mouse down 1\n530 mouse up 1\n");
    std::filesystem::remove(prefs);
    ASSERT_EQ(fired.exitCode, 0) << fired.output;
    for (const ClientResult* r : {&still, &fired, &clicked})
        ASSERT_TRUE(r->report["player"].contains("bullets")) << r->report["ui"];
    const nlohmann::json& applied = fired.report["settings"];
    EXPECT_NEAR(applied["sensitivity"].get<double>(), 7.5, 1e-3);
    EXPECT_NEAR(applied["effectsVolume"].get<double>(), 0.25, 1e-3);
    EXPECT_NEAR(applied["masterVolume"].get<double>(), 0.6, 1e-3);
    EXPECT_FALSE(applied["fog"].get<bool>());
    EXPECT_EQ(applied["bindings"]["Fire"], "F");
    const int full = still.report["player"]["bullets"].get<int>();
    EXPECT_LT(fired.report["player"]["bullets"].get<int>(), full) << "the new fire key does not fire";
    EXPECT_EQ(clicked.report["player"]["bullets"].get<int>(), full) << "the old fire key still fires";
}

// Each on-screen button, touched through SDL's touch events, does its action: fire, reload, aim, crouch, jump and
// switch weapon. Where the buttons sit is read from a first short run.
TEST_F(ClientWindow, EachTouchButtonDoesItsAction) {
    const std::vector<std::string> args = {"--match", "Arena", "--players", "1", "--no-bots", "--touch"};
    const ClientResult layout = Run(args, 3);
    ASSERT_EQ(layout.exitCode, 0) << layout.output;
    const nlohmann::json& at = layout.report["touchButtons"];
    for (const char* name : {"Fire", "Reload", "Aim", "Crouch", "Jump", "Switch"})
        ASSERT_TRUE(at.contains(name)) << name << " missing: " << at.dump();
    std::string script;
    int finger = 0;
    const auto press = [&](int frame, const char* button, int hold) {
        const std::string where = at[button][0].dump() + " " + at[button][1].dump();
        ++finger;
        script += std::to_string(frame) + " touch down " + std::to_string(finger) + " " + where + "\n";
        script += std::to_string(frame + hold) + " touch up " + std::to_string(finger) + " " + where + "\n";
    };
    const auto snapshot = [&](int frame, const char* name) {
        script += std::to_string(frame) + " ui snapshot " + name + "\n";
    };
    snapshot(500, "start");
    press(501, "Fire", 20);
    snapshot(525, "fired");
    press(530, "Reload", 3);
    snapshot(760, "reloaded");
    press(770, "Aim", 30);
    snapshot(795, "aiming");
    press(810, "Crouch", 30);
    snapshot(835, "crouching");
    snapshot(855, "standing");
    press(860, "Jump", 3);
    snapshot(872, "jumping");
    press(900, "Switch", 3);
    snapshot(970, "switched");
    const ClientResult r = Run(args, 975, script);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const nlohmann::json& s = r.report["snapshots"];
    for (const char* name : {"start", "fired", "reloaded", "aiming", "crouching", "standing", "jumping", "switched"})
        ASSERT_TRUE(s.contains(name) && s[name].is_object()) << name << ": " << s.dump();
    const int full = s["start"]["bullets"].get<int>();
    EXPECT_LT(s["fired"]["bullets"].get<int>(), full) << "fire";
    EXPECT_EQ(s["reloaded"]["bullets"].get<int>(), full) << "reload";
    EXPECT_FALSE(s["start"]["aiming"].get<bool>());
    EXPECT_TRUE(s["aiming"]["aiming"].get<bool>()) << "aim";
    EXPECT_FALSE(s["start"]["crouching"].get<bool>());
    EXPECT_TRUE(s["crouching"]["crouching"].get<bool>()) << "crouch";
    EXPECT_GT(s["jumping"]["position"][1].get<double>(), s["standing"]["position"][1].get<double>() + 0.2) << "jump";
    EXPECT_NE(s["switched"]["weapon"], s["start"]["weapon"]) << "switch weapon";
}

// Off on a desktop without a touch screen; the settings screen switches them on, and they stay on.
TEST_F(ClientWindow, TheTouchControlsAreASettingOnTheDesktop) {
    const std::filesystem::path prefs = std::filesystem::path(HV_BINARY_DIR) / "tests" / "client" /
                                        ("touch-" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(prefs);
    const ClientResult off = Run({"--prefs", prefs.string()}, 30);
    ASSERT_EQ(off.exitCode, 0) << off.output;
    EXPECT_FALSE(off.report["touchControls"].get<bool>());
    const ClientResult on =
            Run({"--prefs", prefs.string()}, 30,
                "10 key down F10\n11 key up F10\n20 ui toggle ClientSettingsWindow/TouchControlsToggle on\n");
    EXPECT_TRUE(on.report["touchControls"].get<bool>()) << on.output;
    const ClientResult again = Run({"--prefs", prefs.string()}, 30);
    std::filesystem::remove(prefs);
    EXPECT_TRUE(again.report["touchControls"].get<bool>());
}

struct Rect {
    std::string name;
    double x, y, w, h;
};

// The laid-out top-level elements of the report that are not overlays, and the crosshair.
std::vector<Rect> LaidOut(const nlohmann::json& report) {
    std::vector<Rect> out;
    for (const auto& e : report["layout"])
        if (!e["overlay"].get<bool>() || e["name"] == "Crosshair")
            out.push_back({e["name"], e["x"].get<double>(), e["y"].get<double>(), e["w"].get<double>(),
                           e["h"].get<double>()});
    return out;
}

void ExpectApartAndInside(const std::vector<Rect>& rects, int width, int height) {
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect& a = rects[i];
        EXPECT_GE(a.x, 0.0) << a.name;
        EXPECT_GE(a.y, 0.0) << a.name;
        EXPECT_LE(a.x + a.w, width) << a.name;
        EXPECT_LE(a.y + a.h, height) << a.name;
        for (size_t j = i + 1; j < rects.size(); ++j) {
            const Rect& b = rects[j];
            const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
            EXPECT_TRUE(apart) << a.name << " and " << b.name << " overlap at " << width << "x" << height;
        }
    }
}

// The HUD of a match frame: its panels apart from each other and inside the window, on a small and a large screen.
TEST_F(ClientWindow, TheHudPanelsDoNotOverlapAndStayInsideTheWindow) {
    for (const auto& [width, height] : {std::pair{800, 600}, std::pair{1920, 1080}}) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const ClientResult r = Run({"--size", size, "--match", "Outpost", "--players", "8"}, 560);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        ASSERT_FALSE(r.report["player"].is_null()) << r.report["ui"];
        const std::vector<Rect> rects = LaidOut(r.report);
        std::set<std::string> names;
        for (const Rect& rect : rects) names.insert(rect.name);
        for (const char* hud : {"TimeText", "Crosshair", "KillFeed", "Health", "Ammo", "TeamDeathMatchUI"})
            EXPECT_TRUE(names.contains(hud)) << hud << " not drawn at " << size << ": " << r.report["layout"].dump();
        ExpectApartAndInside(rects, width, height);
    }
}

// The lobby's windows apart; the room window with the create page is taller than the screen and scrolls.
TEST_F(ClientWindow, TheLobbyWindowsDoNotOverlapAndTheCreatePageScrolls) {
    const ClientResult r = Run({"--size", "800x600", "--name", "Ann"}, 300);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ExpectApartAndInside(LaidOut(r.report), 800, 600);
    bool scrolls = false;
    for (const auto& e : r.report["layout"])
        if (e["name"] == "RoomListWindow") scrolls = e["scrolls"].get<bool>();
    EXPECT_TRUE(scrolls) << r.report["layout"].dump();
}

// A whole team death match as a person plays it: signed in, a room created on the create page with the shortest
// round and bots, started from the waiting room, played with keys and mouse (walking, turning, firing,
// reloading) until the end-of-match screen, whose scoreboard is read through the widget model. The round's five
// minutes pass at a tenth of a second a frame.
TEST_F(ClientWindow, AWholeTeamDeathMatchIsPlayedFromTheLobbyToTheEndOfMatchScreen) {
    std::string script = "60 ui click RoomListWindow/CreateRoom/TimeNext\n"
                         "70 ui click RoomListWindow/CreateRoom/CreateButton\n"
                         "110 ui click Content/StartButton\n";
    for (int f = 250; f < 3400; f += 150)
        script += std::to_string(f) + " key down W\n" + std::to_string(f + 30) + " key up W\n" +
                  std::to_string(f + 35) + " mouse move 200 0\n" + std::to_string(f + 40) + " mouse down 1\n" +
                  std::to_string(f + 70) + " mouse up 1\n" + std::to_string(f + 80) + " key down R\n" +
                  std::to_string(f + 81) + " key up R\n";
    const ClientResult r =
            Run({"--name", "Ann", "--step", "0.1", "--until", "GameFinish/Content/ResultsList"}, 3600, script);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.report["scene"], "Arena") << r.report["texts"].dump();
    EXPECT_LT(r.report["frames"].get<int>(), 3600) << "the match did not end: " << r.report["texts"].dump();
    // The final panel names the winning side.
    EXPECT_TRUE(HasText(r.report, "WON THIS ROUND")) << r.report["texts"].dump();
    // The results list the person with kills, deaths and score, and the two teams' final scores.
    std::string row, scores;
    for (const auto& text : r.report["texts"]) {
        const std::string t = text.get<std::string>();
        if (t.find("Ann K ") != std::string::npos) row = t;
        if (t.find(" - ") != std::string::npos) scores = t;
    }
    EXPECT_NE(row.find(" D "), std::string::npos) << r.report["ui"].get<std::string>();
    int team1 = -1, team2 = -1;
    ASSERT_EQ(std::sscanf(scores.c_str(), "%d - %d", &team1, &team2), 2) << r.report["ui"].get<std::string>();
    EXPECT_GT(team1 + team2, 0) << "nobody was killed in a whole round with bots";
}

// Two people on one hv-server, each in a window of their own: each sees the other's body where the camera looks
// (in the side's colour), and each one's chat line shows in the other's chat. Both turn toward the other with the
// mouse, back off a step and keep typing a line until they read the other's; that frame is the one reported.
TEST_F(ClientWindow, TwoClientsOnOneServerSeeEachOtherAndChat) {
    clienttest::RoomServerProcess server;
    ASSERT_TRUE(server.ok()) << "hv-server did not start";
    const auto args = [&](const std::string& name, const std::string& other) {
        return std::vector<std::string>{"--server",      server.address(),
                                        "--name",        name,
                                        "--match",       "Arena",
                                        "--players",     "4",
                                        "--no-bots",     "--room",
                                        "duel",          "--face-others",
                                        "--until-text",  "hello from " + other,
                                        "--until-after", "420",
                                        "--linger",      "1500"};
    };
    const auto script = [](const std::string& name) {
        std::string s = "300 key down S\n380 key up S\n";
        for (int f = 400; f < 20000; f += 150)
            s += std::to_string(f) + " key down T\n" + std::to_string(f + 1) + " key up T\n" + std::to_string(f + 3) +
                 " ui type ChatInputField hello from " + name + "\n" + std::to_string(f + 4) + " key down Return\n" +
                 std::to_string(f + 5) + " key up Return\n";
        return s;
    };
    clienttest::ClientProcess ann(display(), args("Ann", "Bob"), 20000, script("Ann"));
    ::usleep(1500 * 1000);  // Ann's room first; Bob joins it
    clienttest::ClientProcess bob(display(), args("Bob", "Ann"), 20000, script("Bob"));
    const ClientResult seenByBob = bob.Finish(), seenByAnn = ann.Finish();
    for (const ClientResult* r : {&seenByAnn, &seenByBob}) {
        ASSERT_EQ(r->exitCode, 0) << r->output;
        EXPECT_LT(r->report["frames"].get<int>(), 20000) << "no chat line from the other: " << r->report["texts"];
        ASSERT_FALSE(r->report["player"].is_null()) << r->report["ui"];
        ASSERT_EQ(r->report["bodies"].size(), 1u) << "the other's body is not in view: " << r->report["bodies"];
        EXPECT_GT(SideColouredPixels(r->picture, r->report["bodies"][0]), 5) << r->report["bodies"];
    }
    EXPECT_TRUE(HasText(seenByAnn.report, "[Bob]:hello from Bob")) << seenByAnn.report["texts"];
    EXPECT_TRUE(HasText(seenByBob.report, "[Ann]:hello from Ann")) << seenByBob.report["texts"];
}

TEST_F(ClientWindow, ClosingTheWindowQuitsCleanly) {
    const ClientResult r = Run({}, 100000, "20 quit\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_LT(r.report["frames"].get<int>(), 40);
}

}  // namespace

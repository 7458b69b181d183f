// hv-client in a real window system: what a person would see in the lobby and in a match, scripted input, quit.
#include <cmath>
#include <memory>
#include <string>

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
        const int x = static_cast<int>(body["x"].get<double>()), y = static_cast<int>(body["y"].get<double>());
        const auto& want = body["color"];
        const int strongest = want[0] > want[2] ? 0 : 2;  // red side or blue side
        int hits = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const unsigned char* c = r.picture.At(std::clamp(x + dx, 0, 639), std::clamp(y + dy, 0, 359));
                if (c[strongest] > c[2 - strongest] + 20) ++hits;
            }
        EXPECT_GT(hits, 5) << "no body colour at " << x << "," << y << " (" << body.dump() << ")";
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

TEST_F(ClientWindow, ClosingTheWindowQuitsCleanly) {
    const ClientResult r = Run({}, 100000, "20 quit\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_LT(r.report["frames"].get<int>(), 40);
}

}  // namespace

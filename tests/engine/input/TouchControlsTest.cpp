/*
 * Drives the on-screen touch controls with scripted fingers and reads the result through the
 * ordinary Input calls. Fingers go into a ScriptedInputSource, a world step moves them through
 * TouchControlsSource, and axes, keys and named buttons come out at the other end. A finger event
 * therefore shows only after the next Step. StickOf tells which stick a finger holds, or -1 for
 * none.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/input/Input.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/input/TouchControlsSource.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// A move stick over the left 200 x 200 pixels (centre 100,100, full deflection at 100 px), a look pad over
// x 400..800, a fire button (named button) and a reload button (key).
TouchLayout TestLayout() {
    TouchLayout layout;
    // The dead zone is a share of the radius: 0.1 of 100 px ignores the first 10 px around the
    // centre.
    layout.sticks.push_back({.name = "Move", .area = {0, 0, 200, 200}, .radius = 100.0f, .deadZone = 0.1f});
    layout.sticks.push_back({.name = "Look",
                             .area = {400, 0, 400, 400},
                             .mode = TouchStickMode::DeltaPad,
                             .horizontalAxis = "Mouse X",
                             .verticalAxis = "Mouse Y",
                             .deltaScale = 0.05f});
    // Fire has a button name and no key, Reload a key and no name, so each output route is tested
    // alone. Both lie between x 250 and 300, clear of the stick (up to 200) and the pad (from
    // 400).
    layout.buttons.push_back({"Fire", {250, 0, 50, 50}, KeyCode::None, "Fire1"});
    layout.buttons.push_back({"Reload", {250, 100, 50, 50}, KeyCode::R, ""});
    return layout;
}

class TouchControlsTest : public ::testing::Test {
protected:
    // Declared first so that the world exists before SetUp registers the sources and is destroyed
    // after the fixture's own pointers to them.
    hvtest::TestWorld tw;
    std::shared_ptr<ScriptedInputSource> fingers = std::make_shared<ScriptedInputSource>();
    std::shared_ptr<TouchControlsSource> controls = std::make_shared<TouchControlsSource>(TestLayout());

    void SetUp() override {
        // Added before the raw source on purpose: the layer's order puts it after the sources it reads.
        Input::AddSource(controls);
        Input::AddSource(fingers);
    }
    void Step() { tw.Step(); }
};

}  // namespace

TEST_F(TouchControlsTest, StickDeflectionMapsToTheMoveAxes) {
    // 50 px right of the centre over a radius of 100 gives exactly 0.5, so the dead zone cuts
    // small values off without rescaling the rest.
    fingers->TouchDown(1, {150, 100});
    Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);
    EXPECT_EQ(controls->StickOf(1), 0);

    // The finger keeps the stick when it slides out of the area; deflection is clamped to the unit circle.
    fingers->TouchMove(1, {100, 400});
    Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);

    // Inside the dead zone both axes read 0.
    fingers->TouchMove(1, {105, 95});
    Step();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);

    // The offset (-100, -100) is 141 px long and is scaled back to length 1, which leaves -0.7071
    // on each axis.
    fingers->TouchMove(1, {0, 0});
    Step();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.7071f, 1e-3f);
    EXPECT_NEAR(Input::GetAxis("Vertical"), -0.7071f, 1e-3f);

    fingers->TouchUp(1);
    Step();
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
    EXPECT_EQ(controls->StickOf(1), -1);
}

TEST_F(TouchControlsTest, ATouchThatBeginsOutsideAStickDoesNotDriveIt) {
    // This point lies in no stick, pad or button, so the finger starts out unclaimed.
    fingers->TouchDown(1, {350, 300});
    Step();
    fingers->TouchMove(1, {150, 100});  // slides into the stick's area
    Step();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(controls->StickOf(1), -1);
}

TEST_F(TouchControlsTest, ASecondFingerCannotTakeAHeldStick) {
    fingers->TouchDown(1, {150, 100});
    // Alone, the second finger would give -0.5; the axis staying at 0.5 shows that it neither
    // replaces nor averages with the first.
    fingers->TouchDown(2, {50, 100});
    Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f);
    EXPECT_EQ(controls->StickOf(2), -1);
}

TEST_F(TouchControlsTest, LookPadReportsFingerMovementAsMouseAxes) {
    fingers->TouchDown(3, {500, 200});
    Step();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);  // no movement in the first frame
    fingers->TouchMove(3, {540, 190});
    Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 2.0f);  // 40 px x 0.05
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -0.5f);
    // The pad reports movement per frame, so a resting finger falls back to 0 instead of repeating
    // the last delta.
    Step();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    // The finger is still an ordinary touch too.
    EXPECT_EQ(Input::touchCount(), 1);
}

TEST_F(TouchControlsTest, TouchButtonsPressTheirKeyAndNamedButton) {
    fingers->TouchDown(4, {270, 120});
    fingers->TouchDown(5, {260, 10});
    Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::R));
    EXPECT_TRUE(Input::GetButtonDown("Fire1"));
    // One step later the key is still held, but the "down" edge has passed.
    Step();
    EXPECT_TRUE(Input::GetKey(KeyCode::R));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::R));
    // Sliding off a button lets it go.
    fingers->TouchMove(4, {270, 300});
    fingers->TouchUp(5);
    Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::R));
    EXPECT_TRUE(Input::GetButtonUp("Fire1"));
}

TEST_F(TouchControlsTest, DisabledLayerReportsNothing) {
    controls->setEnabled(false);
    fingers->TouchDown(1, {150, 100});
    fingers->TouchDown(2, {270, 120});
    Step();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_FALSE(Input::GetKey(KeyCode::R));
    controls->setEnabled(true);
    // Both fingers went down while the layer was off and have not moved since. Enabling it must
    // still pick them up, and the key press counts as new in this frame.
    Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::R));
}

TEST(TouchLayout, DefaultLayoutButtonsAreOnScreenAndWinOverTheLookPadBelowThem) {
    hvtest::TestWorld tw;
    const TouchLayout layout = TouchLayout::Default(1280, 720);
    ASSERT_EQ(layout.sticks.size(), 2u);
    EXPECT_EQ(layout.sticks[0].horizontalAxis, "Horizontal");
    EXPECT_EQ(layout.sticks[1].horizontalAxis, "Mouse X");
    const ScreenRect screen{0, 0, 1280, 720};
    auto fingers = std::make_shared<ScriptedInputSource>();
    auto controls = std::make_shared<TouchControlsSource>(layout);
    // Here the raw source is added first, the reverse of the fixture above; either order has to
    // work.
    Input::AddSource(fingers);
    Input::AddSource(controls);
    int finger = 0;
    for (const TouchButton& button : layout.buttons) {
        // Two opposite corners are enough to prove that the whole rectangle is on screen.
        EXPECT_TRUE(screen.Contains({button.area.x, button.area.y})) << button.name;
        EXPECT_TRUE(screen.Contains({button.area.x + button.area.width, button.area.y + button.area.height}))
                << button.name;
        fingers->TouchDown(++finger, button.area.center());
    }
    tw.Step();
    EXPECT_TRUE(Input::GetButtonDown("Fire1"));
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::R));
    // Each finger landed on the centre of a button, and none of them may have been claimed by a
    // stick or pad as well.
    for (int id = 1; id <= finger; ++id) EXPECT_EQ(controls->StickOf(id), -1);
}

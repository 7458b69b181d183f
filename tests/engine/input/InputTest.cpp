/*
 * Checks the Input facade from the source to what game code reads. A ScriptedInputSource queues
 * key, axis, mouse and touch changes, each Step samples them once for its frame, and the facade
 * then answers from that sample until the next Step. A change on the script is therefore invisible
 * until a Step follows it, and edges such as down and up last one frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/LogHistory.h"
#include "engine/input/Cursor.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// The world is a member and so exists before SetUp runs, which makes it the current world when
// Input::AddSource registers the script.
class InputTest : public ::testing::Test {
protected:
    hvtest::TestWorld tw;
    std::shared_ptr<ScriptedInputSource> script = std::make_shared<ScriptedInputSource>();

    void SetUp() override { Input::AddSource(script); }
    // The frame length matters to the axis tests, where smoothing moves a value by rate times dt.
    void Step(float dt = 0.02f) { tw.Step(1, dt); }
};

struct KeyFrame {
    // The three flags are compared together, so a test also catches an edge that shows up in the
    // wrong frame.
    bool held, down, up;
    bool operator==(const KeyFrame&) const = default;
};

KeyFrame Read(KeyCode key) { return {Input::GetKey(key), Input::GetKeyDown(key), Input::GetKeyUp(key)}; }

// Records what a behaviour's Update saw, frame by frame.
class KeyWatcher : public Behaviour {
public:
    std::vector<KeyFrame> seen;

protected:
    // Samples from inside Update to prove that game code sees the edges in the same frame, not
    // just a test reading between frames.
    void Update() override { seen.push_back(Read(KeyCode::Space)); }
};

}  // namespace

TEST_F(InputTest, KeyDownHoldsForExactlyOneFrameAndUpComesTheFrameAfterRelease) {
    auto& watcher = GameObject::Create("watcher").AddComponent<KeyWatcher>();
    Step();  // frame 1: nothing
    script->Press(KeyCode::Space);
    Step();  // 2: down
    Step();  // 3: held
    script->Release(KeyCode::Space);
    Step();  // 4: up
    Step();  // 5: nothing
    const std::vector<KeyFrame> expected = {{false, false, false},
                                            {true, true, false},
                                            {true, false, false},
                                            {false, false, true},
                                            {false, false, false}};
    EXPECT_EQ(watcher.seen, expected);
    // Between frames the facade still reads what this frame sampled.
    EXPECT_EQ(Read(KeyCode::Space), (KeyFrame{false, false, false}));
}

TEST_F(InputTest, TapAndPressReleasedBeforeAnyFrameAreEachSeenForOneFrame) {
    // A tap needs no separate release: it reads as pressed in the next frame and as released in
    // the one after.
    script->Tap(KeyCode::E);
    script->Press(KeyCode::Q);
    script->Release(KeyCode::Q);  // before any frame sampled it: still one frame held
    Step();
    EXPECT_EQ(Read(KeyCode::E), (KeyFrame{true, true, false}));
    EXPECT_EQ(Read(KeyCode::Q), (KeyFrame{true, true, false}));
    Step();
    EXPECT_EQ(Read(KeyCode::E), (KeyFrame{false, false, true}));
    EXPECT_EQ(Read(KeyCode::Q), (KeyFrame{false, false, true}));
}

TEST_F(InputTest, ScheduledActionsRunBeforeTheirFramesSample) {
    script->PressAt(3, KeyCode::W);
    script->ReleaseAt(5, KeyCode::W);
    // Added after the action for frame 5 although it is due earlier; actions run by frame number,
    // not in the order they were added.
    script->TapAt(4, KeyCode::R);
    std::vector<int> downFrames, upFrames, tapFrames;
    for (int frame = 1; frame <= 7; ++frame) {
        Step();
        // The scheduled numbers refer to the world's frame count, so the loop counter must match
        // it for the lists below to mean anything.
        ASSERT_EQ(tw->time().frameCount, frame);
        if (Input::GetKeyDown(KeyCode::W)) downFrames.push_back(frame);
        if (Input::GetKeyUp(KeyCode::W)) upFrames.push_back(frame);
        // The text name reaches the same key as KeyCode::R.
        if (Input::GetKeyDown("r")) tapFrames.push_back(frame);
    }
    EXPECT_EQ(downFrames, std::vector<int>{3});
    EXPECT_EQ(upFrames, std::vector<int>{5});
    EXPECT_EQ(tapFrames, std::vector<int>{4});
    EXPECT_EQ(script->pendingActions(), 0u);
}

TEST_F(InputTest, KeyAxisMovesBySensitivityAndFallsBackByGravity) {
    // Default key axes: sensitivity 3/s, gravity 3/s, snap. Frames of 0.1 s move the value by 0.3.
    script->Press(KeyCode::D);
    std::vector<float> values, raws;
    for (int i = 0; i < 4; ++i) {
        Step(0.1f);
        values.push_back(Input::GetAxis("Horizontal"));
        raws.push_back(Input::GetAxisRaw("Horizontal"));
    }
    EXPECT_NEAR(values[0], 0.3f, 1e-5f);
    EXPECT_NEAR(values[1], 0.6f, 1e-5f);
    EXPECT_NEAR(values[2], 0.9f, 1e-5f);
    // 0.9 + 0.3 would pass the end of the range, so the value stops at 1.
    EXPECT_FLOAT_EQ(values[3], 1.0f);
    // The raw reading skips smoothing and is at full value from the first frame.
    EXPECT_EQ(raws, std::vector<float>(4, 1.0f));

    script->Release(KeyCode::D);
    Step(0.1f);
    // Gravity takes off 3 x 0.1 = 0.3 from 1.0, while the raw value drops to 0 at once.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.7f, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);

    // The opposite direction snaps to 0 first, then moves on.
    script->Press(KeyCode::LeftArrow);
    Step(0.1f);
    // Without the snap the value would only fall from 0.7 to 0.4; starting from 0 it reaches -0.3
    // in the same frame.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);

    // Both directions held cancel out.
    script->Press(KeyCode::RightArrow);
    Step(0.1f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
}

TEST_F(InputTest, SmoothingFollowsUnscaledTimeSoAPausedGameStillSteers) {
    // A scale of 0 stops game time, so the 0.3 below (3 per second x 0.1 s) can only come from
    // unscaled time.
    Time::setTimeScale(0.0f);
    script->Press(KeyCode::W);
    Step(0.1f);
    EXPECT_NEAR(Input::GetAxis("Vertical"), 0.3f, 1e-5f);
}

TEST_F(InputTest, DirectAxisValuesAndSeveralSourcesCombineByLargerMagnitude) {
    auto second = std::make_shared<ScriptedInputSource>();
    Input::AddSource(second);
    script->SetAxis("Horizontal", 0.4f);
    // The value further from zero wins and keeps its sign. The two are not added, which would give
    // -0.2.
    second->SetAxis("Horizontal", -0.6f);
    // Pressed on the second source only, yet the key and the "Jump" button bound to it both read
    // as held: one source is enough.
    second->Press(KeyCode::Space);
    Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.6f);  // direct values are not smoothed
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -0.6f);
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::GetButtonDown("Jump"));

    // A held key (raw 1) outweighs a smaller stick value in the raw reading.
    second->ClearAxis("Horizontal");
    script->Press(KeyCode::D);
    Step();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);

    // A name no map entry has still reads while a source sets it.
    script->SetAxis("Lean", -0.25f);
    Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Lean"), -0.25f);
    EXPECT_FALSE(tw->logHistory().Contains("Lean", LogLevel::Warning));
}

TEST_F(InputTest, ButtonsFollowTheirKeysAndDirectPresses) {
    // "Fire1" has two keys, Mouse0 and LeftControl. The button is down while at least one is held,
    // so its edges come with the first press and the last release.
    script->Press(KeyCode::Mouse0);
    Step();
    EXPECT_TRUE(Input::GetButtonDown("Fire1"));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButton(1));
    // A second key of the same button does not give a second down edge.
    script->Press(KeyCode::LeftControl);
    Step();
    EXPECT_TRUE(Input::GetButton("Fire1"));
    EXPECT_FALSE(Input::GetButtonDown("Fire1"));
    script->Release(KeyCode::Mouse0);
    Step();
    EXPECT_TRUE(Input::GetButton("Fire1"));
    EXPECT_FALSE(Input::GetButtonUp("Fire1"));
    // The mouse button has its own up edge here, even though "Fire1" stays held by the other key.
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    script->Release(KeyCode::LeftControl);
    Step();
    EXPECT_TRUE(Input::GetButtonUp("Fire1"));

    script->TapButton("Submit");
    Step();
    EXPECT_TRUE(Input::GetButtonDown("Submit"));
    EXPECT_FALSE(Input::GetKey(KeyCode::Return));  // a direct button press holds no key
    Step();
    EXPECT_TRUE(Input::GetButtonUp("Submit"));
}

TEST_F(InputTest, UnknownNamesWarnOnceAndReadZero) {
    Step();
    // Reads each name three times so that a warning repeated on every call would show as a count
    // of 3.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Input::GetAxis("Strafe"), 0.0f);
        EXPECT_FALSE(Input::GetButton("Crouch"));
        EXPECT_FALSE(Input::GetKey("shift"));
    }
    const auto& lines = tw->logHistory().lines();
    // Counts the log lines that contain the fragment. The quoted name in each fragment keeps other
    // messages out of the count.
    auto count = [&](const char* fragment) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const LogHistory::Line& l) { return l.text.find(fragment) != std::string::npos; });
    };
    EXPECT_EQ(count("axis \"Strafe\""), 1);
    EXPECT_EQ(count("button \"Crouch\""), 1);
    EXPECT_EQ(count("key \"shift\""), 1);
}

TEST_F(InputTest, MouseMovementAndWheelReadForOneFrame) {
    script->SetMousePosition({320.0f, 200.0f});
    script->MoveMouse({6.0f, -2.0f});
    // Moves within one frame add up: (6, -2) + (4, 0) = (10, -2), which the 0.1 sensitivity turns
    // into 1.0 and -0.2.
    script->MoveMouse({4.0f, 0.0f});
    script->Scroll({0.0f, 1.0f});
    Step();
    EXPECT_EQ(Input::mousePosition(), Vector3(320.0f, 200.0f, 0.0f));
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 1.0f);  // 10 px x 0.1
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -0.2f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.1f);
    // The wheel delta is given unscaled, while the axis above applies its sensitivity to the same
    // notch.
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0.0f, 1.0f));
    // With no new movement the deltas fall back to zero, but the pointer position persists.
    Step();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2::zero());
    EXPECT_EQ(Input::mousePosition(), Vector3(320.0f, 200.0f, 0.0f));
}

TEST_F(InputTest, AReplacedMapRebindsNames) {
    InputMap map;
    // With invert set, holding the positive key L reads as -1.
    map.SetAxis({.name = "Horizontal", .negative = KeyCode::J, .positive = KeyCode::L, .invert = true});
    map.SetButton({"Jump", {KeyCode::K}});
    // Replaces the whole map, so "Jump" loses its Space binding and answers only to K.
    Input::setMap(map);
    script->Press(KeyCode::L);
    script->Press(KeyCode::Space);
    Step();
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
    EXPECT_FALSE(Input::GetButton("Jump"));
    script->Press(KeyCode::K);
    Step();
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
}

TEST_F(InputTest, AnyKeyCoversKeysMouseButtonsAndButtons) {
    Step();
    EXPECT_FALSE(Input::anyKey());
    script->Press(KeyCode::Mouse1);
    Step();
    EXPECT_TRUE(Input::anyKey());
    EXPECT_TRUE(Input::anyKeyDown());
    Step();
    EXPECT_TRUE(Input::anyKey());
    EXPECT_FALSE(Input::anyKeyDown());
    // Clears Mouse1 first, so the down edge checked below can only come from the direct "Jump"
    // press.
    script->ReleaseAll();
    script->PressButton("Jump");
    Step();
    EXPECT_TRUE(Input::anyKeyDown());
}

TEST_F(InputTest, TouchesGetPhasesAndDeltasAndEndOnceReported) {
    // The id 7 differs from the 0 of an empty touch, so the checks can tell a real touch from the
    // fallback.
    script->TouchDown(7, {100.0f, 50.0f});
    Step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    script->TouchMove(7, {110.0f, 45.0f});
    Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta is measured from the previous frame: (110 - 100, 45 - 50) = (10, -5).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(10.0f, -5.0f));
    Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    // A lifted finger is still reported for one frame, as Ended and at its last position, so game
    // code can react before it disappears.
    script->TouchUp(7);
    Step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(110.0f, 45.0f));
    Step();
    EXPECT_EQ(Input::touchCount(), 0);
    // An index past the end yields a default touch and logs an error.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_TRUE(tw->logHistory().Contains("out of range", LogLevel::Error));
}

TEST_F(InputTest, EachWorldHasItsOwnInputAndCursor) {
    script->Press(KeyCode::A);
    Cursor::setLockState(CursorLockMode::Locked);
    Cursor::setVisible(false);
    Step();
    // Constructing this world makes it current, so the facade stops reading the fixture's world
    // until tw.Use() below.
    hvtest::TestWorld other(hvtest::TestWorldConfig("other"));
    other.Step();
    {
        auto scope = other.Use();
        EXPECT_FALSE(Input::GetKey(KeyCode::A));
        EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
        EXPECT_TRUE(Cursor::visible());
    }
    auto scope = tw.Use();
    EXPECT_TRUE(Input::GetKey(KeyCode::A));
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
    EXPECT_FALSE(Cursor::visible());
    EXPECT_STREQ(ToString(CursorLockMode::Confined), "Confined");
}

TEST_F(InputTest, RemovedSourceStopsReporting) {
    script->Press(KeyCode::G);
    Step();
    EXPECT_TRUE(Input::GetKey(KeyCode::G));
    // G is never released on the script. Once its source is gone the key counts as not held, and
    // the next frame reports a normal up edge, so game code does not see it stuck.
    EXPECT_TRUE(Input::RemoveSource(script.get()));
    Step();
    EXPECT_FALSE(Input::GetKey(KeyCode::G));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::G));
}

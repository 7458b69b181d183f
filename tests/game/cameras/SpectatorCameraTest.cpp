/*
 * Checks the free-flying spectator camera by feeding it scripted input in a small world and
 * reading back its transform. SpectatorRig builds the world, an update manager and one object
 * whose camera and spectator components start disabled. A test enables the spectator, sets axes or
 * presses keys on the rig's input source, steps the world and compares positions or angles. Fifty
 * steps make one second, the unit in which the expected distances and turns are counted.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/input/Cursor.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/render/Camera.h"
#include "game/cameras/SpectatorCamera.h"
#include "game/core/UpdateManager.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;
using engine::KeyCode;
using engine::Vector3;

namespace {

struct SpectatorRig {
    hvtest::TestWorld tw;
    std::shared_ptr<engine::ScriptedInputSource> input = std::make_shared<engine::ScriptedInputSource>();
    engine::Camera* camera = nullptr;
    hv_SpectatorCamera* spectator = nullptr;

    SpectatorRig() {
        engine::Input::AddSource(input);
        // Both components are switched off before construction ends, so the rig's first step runs
        // with neither active and a test's own setEnabled is what turns the camera on.
        tw->BeginConstruction();
        GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
        GameObject& object = GameObject::Create("SpectatorCamera");
        camera = &object.AddComponent<engine::Camera>();
        camera->setEnabled(false);
        spectator = &object.AddComponent<hv_SpectatorCamera>();
        spectator->setEnabled(false);
        tw->EndConstruction();
        tw.Step(1);
    }
    Vector3 Position() const { return spectator->transform().position(); }
};

}  // namespace

TEST(SpectatorCamera, FliesByTheMoveAxesAtTheHeldSpeed) {
    struct Case {
        const char* name;
        KeyCode key;
        float vertical, horizontal;
        Vector3 expected;  // after one second
    };
    // The distances give the speeds: 10 a second plain, 30 with left Shift, 2.5 with right
    // Control, and 4 up or down on Q or E with both axes at zero.
    for (const Case& c :
         {Case{"forward", KeyCode::None, 1.0f, 0.0f, {0, 0, 10}},
          Case{"right, fast", KeyCode::LeftShift, 0.0f, 1.0f, {30, 0, 0}},
          Case{"back, slow", KeyCode::RightControl, -1.0f, 0.0f, {0, 0, -2.5f}},
          Case{"climb", KeyCode::Q, 0.0f, 0.0f, {0, 4, 0}}, Case{"sink", KeyCode::E, 0.0f, 0.0f, {0, -4, 0}}}) {
        SCOPED_TRACE(c.name);
        SpectatorRig rig;
        rig.spectator->setEnabled(true);
        EXPECT_TRUE(rig.camera->enabled());
        rig.input->SetAxis("Vertical", c.vertical);
        rig.input->SetAxis("Horizontal", c.horizontal);
        if (c.key != KeyCode::None) rig.input->Press(c.key);
        rig.tw.Step(50);
        EXPECT_LT(Vector3::Distance(rig.Position(), c.expected), 0.25f);

        rig.spectator->setEnabled(false);
        EXPECT_FALSE(rig.camera->enabled());
        // The axes and the key are still held here, so an unchanged position shows that disabling
        // stops the movement itself.
        const Vector3 stopped = rig.Position();
        rig.tw.Step(10);
        EXPECT_EQ(rig.Position(), stopped);
    }
}

TEST(SpectatorCamera, LookTurnsItPitchIsClampedAndSpaceTogglesTheCursorLock) {
    SpectatorRig rig;
    rig.spectator->setEnabled(true);
    rig.input->SetAxis("Mouse X", 1.0f);
    rig.tw.Step(50);  // 90 degrees of yaw
    rig.input->SetAxis("Mouse X", 0.0f);
    EXPECT_NEAR(rig.spectator->rotationX, 90.0f, 2.0f);
    EXPECT_LT(Vector3::Distance(rig.spectator->transform().forward(), Vector3::right()), 0.05f);
    rig.input->SetAxis("Mouse Y", 1.0f);
    // Two seconds of full input would be 180 degrees at the rate seen for yaw, so an exact 90
    // comes from the clamp.
    rig.tw.Step(100);
    EXPECT_FLOAT_EQ(rig.spectator->rotationY, 90.0f);

    const engine::CursorLockMode before = engine::Cursor::lockState();
    rig.input->Press(KeyCode::Space);
    rig.tw.Step(1);
    EXPECT_NE(engine::Cursor::lockState(), before);
}

/*
 * Drives the kill camera in a single world with no network match, from the death through the zoom
 * away from the corpse to the orbit of the killer. Each test builds a DeathScene, calls Die to
 * create and aim the camera, then steps the world and compares its target and position. The corpse
 * is the fallback target whenever there is nobody to follow.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/render/Camera.h"
#include "game/cameras/KillCam.h"
#include "game/core/GameData.h"
#include "game/core/UpdateManager.h"
#include "game/match/GameManager.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

namespace {

// A dead local player's corpse, a bot that killed him, and the scene's update loop.
struct DeathScene {
    hvtest::TestWorld tw;
    // Shared with engine::Input, so a test can change an axis here after the source has been
    // added.
    std::shared_ptr<engine::ScriptedInputSource> input = std::make_shared<engine::ScriptedInputSource>();
    GameObject* corpse = nullptr;
    GameObject* bot = nullptr;
    hv_GameManager* manager = nullptr;

    DeathScene() {
        engine::Input::AddSource(input);
        // Has to come before Die, which instantiates the camera by the template's name.
        hv_KillCam::RegisterTemplate(tw.world());
        tw->BeginConstruction();
        GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
        manager = &GameObject::Create("GameManager").AddComponent<hv_GameManager>();
        corpse = &GameObject::Create("YOU");
        bot = &GameObject::Create("Bot7");
        // The expected orbit positions in the tests are worked out from this spot.
        bot->transform().setPosition(Vector3(10.0f, 0.0f, 0.0f));
        tw->EndConstruction();
        tw.Step(1);
    }

    /// The health manager's part of a death: the kill camera made at the body, then told what to watch.
    hv_KillCam& Die(DamageCause cause, const std::string& killer) {
        GameObject* made =
                engine::Instantiate(hv_KillCam::TemplateName, Vector3(0.0f, 1.0f, 0.0f), Quaternion::identity());
        hv_KillCam* camera = made ? made->GetComponent<hv_KillCam>() : nullptr;
        EXPECT_NE(camera, nullptr);
        // The player passed is an empty one, so a bot killer has to be found through the cause and
        // the name.
        camera->SetTarget(realtime::NetworkPlayer(), cause, killer, &corpse->transform());
        return *camera;
    }
};

Vector3 At(const hv_KillCam& camera) { return camera.transform().position(); }

}  // namespace

// The camera backs 3 m away from the corpse over one second, then orbits the bot that killed the player and
// follows it; when the bot's body is destroyed it goes back to the corpse instead of reading the dead body.
TEST(KillCam, BacksAwayThenOrbitsTheKillerAndSurvivesTheKillersBodyBeingDestroyed) {
    DeathScene s;
    hv_KillCam& camera = s.Die(DamageCause::Bot, "Bot7");
    ASSERT_EQ(camera.target.get(), &s.bot->transform());
    // Half of the one-second zoom: the camera started 1 m above the corpse and is on its way to 3
    // m, hence the bounds of 1 and 2.5.
    s.tw.StepSeconds(0.5);
    EXPECT_TRUE(camera.isZooming());
    const float halfWay = Vector3::Distance(At(camera), s.corpse->transform().position());
    EXPECT_GT(halfWay, 1.0f);
    EXPECT_LT(halfWay, 2.5f);
    // Both vectors have length one, so a dot product above 0.99 means the camera points within
    // about 8 degrees of the corpse.
    EXPECT_GT(Vector3::Dot(camera.transform().forward(), (s.corpse->transform().position() - At(camera)).normalized()),
              0.99f);

    s.tw.StepSeconds(0.6);
    ASSERT_FALSE(camera.isZooming());
    EXPECT_TRUE(camera.canManipulate);
    // The orbit centre is 1 m above the bot, (10, 1, 0), and the camera sits 10 m behind it along
    // z, giving (10, 1, -10). After the move below, the same offset from (20, 1, 5) gives (20, 1,
    // -5).
    EXPECT_LT(Vector3::Distance(At(camera), Vector3(10.0f, 1.0f, -10.0f)), 1e-3f);
    s.bot->transform().setPosition(Vector3(20.0f, 0.0f, 5.0f));
    s.tw.Step(1);
    EXPECT_LT(Vector3::Distance(At(camera), Vector3(20.0f, 1.0f, -5.0f)), 1e-3f);

    engine::Destroy(*s.bot);
    s.tw.Step(3);
    EXPECT_EQ(camera.target.get(), &s.corpse->transform());
    EXPECT_FALSE(camera.canManipulate);
    const Vector3 resting = At(camera);
    // Mouse movement would turn an orbiting camera; an unchanged position shows that input is
    // ignored at the corpse.
    s.input->SetAxis("Mouse X", 1.0f);
    s.tw.Step(3);
    EXPECT_EQ(At(camera), resting);
}

TEST(KillCam, StaysOnTheCorpseWhenItMayNotOrCannotFollowTheKiller) {
    struct Case {
        const char* name;
        bool follow;
        DamageCause cause;
        const char* killer;
    };
    // In the first row the bot is there under the right name, so only the setting holds the camera
    // back. In the second, "Bot7 (die)" matches no object, as the scene's bot is still called
    // "Bot7".
    for (const Case& c : {Case{"following switched off", false, DamageCause::Bot, "Bot7"},
                          Case{"bot body already gone", true, DamageCause::Bot, "Bot7 (die)"},
                          Case{"own death, no other player", true, DamageCause::FallDamage, ""}}) {
        SCOPED_TRACE(c.name);
        DeathScene s;
        // Set before Die, because the target is chosen there.
        hv_GameData::Instance()->KillCamFollowEnemys = c.follow;
        hv_KillCam& camera = s.Die(c.cause, c.killer);
        s.tw.StepSeconds(1.5);
        EXPECT_EQ(camera.target.get(), &s.corpse->transform());
        EXPECT_FALSE(camera.canManipulate);
        EXPECT_NEAR(Vector3::Distance(At(camera), s.corpse->transform().position()), 3.0f, 0.05f);
    }
}

TEST(KillCam, ScrollingKeepsTheOrbitBetweenItsLimits) {
    struct Case {
        float scroll;
        float distance;
    };
    // The orbit starts at 10 m and a positive scroll brings it closer: 0.2 gives 9 m, while 10 and
    // -10 overshoot and are held at 0.5 m and 15 m.
    for (const Case& c : {Case{10.0f, 0.5f}, Case{-10.0f, 15.0f}, Case{0.2f, 9.0f}}) {
        DeathScene s;
        hv_KillCam& camera = s.Die(DamageCause::Bot, "Bot7");
        s.tw.StepSeconds(1.1);
        s.input->SetAxis("Mouse ScrollWheel", c.scroll);
        s.tw.Step(1);
        EXPECT_FLOAT_EQ(camera.distance, c.distance);
        EXPECT_NEAR(Vector3::Distance(At(camera), s.bot->transform().position() + Vector3::up()), c.distance, 1e-3f);
    }
}

// Target cycling passes over actors that are dead or whose body has gone, and does nothing when none is left.
TEST(KillCam, ChangeTargetSkipsDeadAndDestroyedActors) {
    DeathScene s;
    auto actor = [&](const char* name, bool alive) {
        SceneActors record;
        record.Name = name;
        record.Actor = GameObject::Create(name).transform();
        record.isAlive = alive;
        return record;
    };
    s.manager->OthersActorsInScene = {actor("A", true), actor("B", false), actor("C", true), actor("D", true)};
    // C's record stays in the list and still says alive, so only its missing body can rule it out.
    engine::Destroy(s.manager->OthersActorsInScene[2].Actor->gameObject());
    s.tw.Step(1);
    hv_KillCam& camera = s.Die(DamageCause::Bot, "Bot7");
    s.tw.Step(1);
    struct Step {
        bool next;
        const char* expected;
    };
    // Bot7 is not in the list, and the first step lands on D as if the cycle stood at A: B is dead
    // and C has no body. The next step wraps round to A, and going back passes the same two in the
    // other direction.
    for (const Step& step : {Step{true, "D"}, Step{true, "A"}, Step{false, "D"}, Step{false, "A"}}) {
        camera.ChangeTarget(step.next);
        ASSERT_NE(camera.target.get(), nullptr);
        EXPECT_EQ(camera.target->gameObject().name(), step.expected);
    }
    // C's body is already gone, so its reference reads null and is skipped; the dead B still has
    // one to destroy.
    for (const SceneActors& record : s.manager->OthersActorsInScene)
        if (engine::Transform* t = record.Actor.get()) engine::Destroy(t->gameObject());
    s.tw.Step(1);
    camera.ChangeTarget(true);
    s.tw.Step(1);
    EXPECT_EQ(camera.target.get(), &s.corpse->transform());
}

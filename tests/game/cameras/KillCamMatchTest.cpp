#include <gtest/gtest.h>

#include "engine/ui/RichText.h"
#include "engine/ui/UIQuery.h"
#include "game/cameras/KillCam.h"
#include "tests/game/player/PlayerBodyRig.h"

using namespace game;
using bodytest::BodyMatch;

namespace {

// Client 0's kill camera (made by its health manager at its death); null when there is none.
hv_KillCam* KillCamera(BodyMatch& m) {
    return m.net.With(0, [] { return engine::FindObjectOfType<hv_KillCam>(); });
}

void UseKillCamTemplate(BodyMatch& m) {
    for (size_t i = 0; i < m.net.clientCount(); ++i)
        m.net.With(i, [] { hv_KillCam::RegisterTemplate(engine::World::current()); });
}

}  // namespace

// Killed by another player, the camera orbits the killer's copy (not a bot of his client); when the killer dies in turn
// his copy is removed, and the camera goes back to the corpse without reading the removed body.
TEST(KillCamMatch, WatchesTheKillerUntilHisBodyIsRemoved) {
    BodyMatch m(2);
    UseKillCamTemplate(m);
    ASSERT_TRUE(m.Start("FFA"));
    ASSERT_TRUE(m.Spawn(0, Team::All));
    ASSERT_TRUE(m.Spawn(1, Team::All));
    engine::Transform* killerCopy = &m.Health(0, 1)->transform();
    // A bot the killer's client runs shares his actor number and is listed first: the camera must still find him.
    m.net.With(0, [&] {
        SceneActors bot;
        bot.Name = "Bot3";
        bot.Actor = engine::GameObject::Create("Bot3").transform();
        bot.ActorView = m.Health(0, 1)->networkView();
        bot.isRealPlayer = false;
        auto& actors = m.gm(0)->OthersActorsInScene;
        actors.insert(actors.begin(), bot);
    });

    m.Hit(1, 0, 500.0f);
    ASSERT_TRUE(m.net.RunUntil([&] { return KillCamera(m) != nullptr; }, 3.0));
    hv_KillCam* camera = KillCamera(m);
    EXPECT_EQ(camera->target.get(), killerCopy);
    EXPECT_TRUE(camera->canManipulate);
    ASSERT_NE(camera->SecureTarget(), nullptr);
    // The panel names the killer, his health now and the weapon.
    const std::string killerName = m.net.roomClient(1).localPlayer().nickName;
    auto read = [&](const char* path) {
        return m.net.With(0, [&] { return engine::UIQuery(nullptr, true).ReadText(path).value_or("<none>"); });
    };
    EXPECT_EQ(engine::RichText::Strip(read("KillCamView/KillerNameText")), killerName);
    EXPECT_EQ(read("KillCamView/KillerHealthText"), "HEALTH: 100");
    EXPECT_EQ(read("KillCamView/GunNameText"),
              ToUpperAscii(m.net.With(0, [] { return hv_GameData::Instance()->GetWeapon(0).Name; })));
    m.net.StepSeconds(1.5);
    EXPECT_NEAR(
            engine::Vector3::Distance(camera->transform().position(), killerCopy->position() + engine::Vector3::up()),
            camera->distance, 0.05f);

    m.net.With(1, [&] { m.Health(1, 1)->Suicide(); });
    ASSERT_TRUE(m.net.RunUntil([&] { return m.Health(0, 1) == nullptr; }, 3.0));
    m.net.Step(3);
    ASSERT_EQ(KillCamera(m), camera);
    EXPECT_EQ(camera->target.get(), camera->SecureTarget());
    EXPECT_FALSE(camera->canManipulate);
}

TEST(KillCamMatch, OwnDeathStaysOnTheCorpse) {
    BodyMatch m(2);
    UseKillCamTemplate(m);
    ASSERT_TRUE(m.Start("FFA"));
    ASSERT_TRUE(m.Spawn(0, Team::All));
    ASSERT_TRUE(m.Spawn(1, Team::All));
    m.net.With(0, [&] { m.Health(0, 0)->Suicide(); });
    ASSERT_TRUE(m.net.RunUntil([&] { return KillCamera(m) != nullptr; }, 3.0));
    hv_KillCam* camera = KillCamera(m);
    m.net.StepSeconds(1.5);
    EXPECT_EQ(camera->target.get(), camera->SecureTarget());
    EXPECT_FALSE(camera->canManipulate);
    EXPECT_NEAR(engine::Vector3::Distance(camera->transform().position(), camera->SecureTarget()->position()), 3.0f,
                0.5f);
}

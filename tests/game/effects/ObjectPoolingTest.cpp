/*
 * Checks a pool that builds inactive copies of templates ahead of time and hands them out by name,
 * going round in a ring. The templates must be registered with the world before MakePool, since
 * the copies are made when construction ends. Each copy carries an EnableProbe, and its recorded
 * positions show how often the copy was enabled and whether it had been placed by then.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.h"
#include "game/effects/ObjectPooling.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

namespace {

// Records where its object was each time it was enabled.
class EnableProbe : public engine::Behaviour {
public:
    std::vector<Vector3> enabledAt;

protected:
    // The position is read at the moment of enabling, so a copy that was enabled first and moved
    // afterwards would record the wrong place.
    void OnEnable() override { enabledAt.push_back(transform().position()); }
};

void RegisterTemplates(engine::World& world) {
    // The factory below captures the pointer by value. It points to a string literal, so it stays
    // valid after the loop has ended.
    for (const char* name : {"BulletTemplate", "DecalTemplate"})
        world.templates().Register(name, [name](engine::World& w) -> GameObject& {
            GameObject& o = w.CreateGameObject(name);
            o.AddComponent<EnableProbe>();
            return o;
        });
}

hv_ObjectPooling& MakePool(std::vector<PreRegister> registrations) {
    engine::World& world = engine::World::current();
    // Holds back the pool's creation hook until its registrations are set; otherwise it would find
    // an empty list and build nothing.
    world.BeginConstruction();
    auto& pool = GameObject::Create("Pool").AddComponent<hv_ObjectPooling>();
    pool.RegistreOnStart = std::move(registrations);
    world.EndConstruction();
    return pool;
}

}  // namespace

TEST(ObjectPooling, CopiesWaitInactiveUnderThePoolAndAreEnabledWherePlaced) {
    hvtest::TestWorld tw;
    RegisterTemplates(tw.world());
    hv_ObjectPooling& pool = MakePool({{"bullet", "BulletTemplate", 3}, {"decal", "DecalTemplate", 2}});
    EXPECT_EQ(hv_ObjectPooling::Instance(), &pool);
    ASSERT_EQ(pool.PoolObjectList.size(), 2u);
    EXPECT_EQ(pool.PoolObjectList[0].Name, "bullet");
    ASSERT_EQ(pool.PoolObjectList[0].PoolList.size(), 3u);
    // Both rings share the pool as parent: three bullets and two decals.
    EXPECT_EQ(pool.transform().childCount(), 5);
    for (const auto& copy : pool.PoolObjectList[0].PoolList) {
        ASSERT_TRUE(copy);
        EXPECT_FALSE(copy->activeSelf());
        EXPECT_EQ(copy->transform().parent(), &pool.transform());
        // A copy must not be enabled even briefly while it is being built, or its probe would
        // already hold an entry.
        EXPECT_TRUE(copy->GetComponent<EnableProbe>()->enabledAt.empty());
    }

    GameObject* bullet = pool.Instantiate("bullet", Vector3(1, 2, 3), Quaternion::identity());
    ASSERT_NE(bullet, nullptr);
    EXPECT_TRUE(bullet->activeInHierarchy());
    // A single entry at the requested position shows that the copy was moved first and then
    // enabled once.
    EXPECT_EQ(bullet->GetComponent<EnableProbe>()->enabledAt, (std::vector<Vector3>{Vector3(1, 2, 3)}));
}

TEST(ObjectPooling, RingOfThreeHandsOutOneTwoThreeOneAndRetakesAnActiveCopy) {
    hvtest::TestWorld tw;
    RegisterTemplates(tw.world());
    hv_ObjectPooling& pool = MakePool({{"bullet", "BulletTemplate", 3}});
    std::vector<GameObject*> handed;
    // Four requests go to a ring of three, so the last one wraps round to slot 0 although that
    // copy is still in use.
    for (int i = 0; i < 4; ++i)
        handed.push_back(pool.Instantiate("bullet", Vector3(float(i), 0, 0), Quaternion::identity()));
    EXPECT_NE(handed[0], handed[1]);
    EXPECT_NE(handed[1], handed[2]);
    EXPECT_EQ(handed[3], handed[0]);
    EXPECT_EQ(handed[0], pool.PoolObjectList[0].PoolList[0].get());
    // Still active when taken over: re-placed, without a second enable.
    EXPECT_EQ(handed[3]->transform().position(), Vector3(3, 0, 0));
    EXPECT_EQ(handed[3]->GetComponent<EnableProbe>()->enabledAt.size(), 1u);
    // The index names the slot for the next request: four requests in a ring of three leave it at
    // 1.
    EXPECT_EQ(pool.PoolObjectList[0].CurrentPool, 1);

    // A copy that deactivated itself is enabled again at its next turn.
    handed[1]->SetActive(false);
    EXPECT_EQ(pool.Instantiate("bullet", Vector3(9, 0, 0), Quaternion::identity()), handed[1]);
    EXPECT_EQ(handed[1]->GetComponent<EnableProbe>()->enabledAt.back(), Vector3(9, 0, 0));
}

TEST(ObjectPooling, NameRegisteredTwiceUsesTheFirstRingOnly) {
    hvtest::TestWorld tw;
    RegisterTemplates(tw.world());
    hv_ObjectPooling& pool = MakePool({{"decal", "DecalTemplate", 1}, {"decal", "BulletTemplate", 2}});
    // The second registration is not refused. It gets a ring of its own, which the lookup by name
    // never reaches.
    ASSERT_EQ(pool.PoolObjectList.size(), 2u);
    for (int i = 0; i < 3; ++i) {
        GameObject* copy = pool.Instantiate("decal", Vector3::zero(), Quaternion::identity());
        ASSERT_NE(copy, nullptr);
        // A copy carries its template's name, which tells the two rings apart. The first has one
        // copy, so all three turns return the same object.
        EXPECT_EQ(copy->name(), "DecalTemplate");
    }
    for (const auto& copy : pool.PoolObjectList[1].PoolList) EXPECT_FALSE(copy->activeSelf());
}

TEST(ObjectPooling, CopyDestroyedByOtherCodeIsRebuiltAtItsTurn) {
    hvtest::TestWorld tw;
    RegisterTemplates(tw.world());
    hv_ObjectPooling& pool = MakePool({{"bullet", "BulletTemplate", 3}});
    engine::Ref<GameObject> second = pool.PoolObjectList[0].PoolList[1];
    engine::Destroy(*second);
    // Destruction takes effect at the end of the frame, so the slot is not empty until after this
    // step.
    tw.Step(1);
    ASSERT_FALSE(second);

    // Uses up slot 0, so that the next request falls on the emptied slot 1.
    GameObject* first = pool.Instantiate("bullet", Vector3::zero(), Quaternion::identity());
    GameObject* rebuilt = pool.Instantiate("bullet", Vector3(0, 5, 0), Quaternion::identity());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, first);
    // The new copy is put back into the slot, so later rounds find it there.
    EXPECT_EQ(pool.PoolObjectList[0].PoolList[1].get(), rebuilt);
    EXPECT_EQ(rebuilt->transform().parent(), &pool.transform());
    // A rebuilt copy follows the same rule as the others: it is placed first and then enabled
    // once.
    EXPECT_EQ(rebuilt->GetComponent<EnableProbe>()->enabledAt, (std::vector<Vector3>{Vector3(0, 5, 0)}));
    // The rebuild used up one normal turn, so the ring goes on with slot 2.
    EXPECT_EQ(pool.Instantiate("bullet", Vector3::zero(), Quaternion::identity()),
              pool.PoolObjectList[0].PoolList[2].get());
}

TEST(ObjectPooling, UnknownNamesAndBadRegistrationsAreLoggedAndGiveNothing) {
    hvtest::TestWorld tw;
    RegisterTemplates(tw.world());
    hv_ObjectPooling& pool =
            MakePool({{"blood", "", 4}, {"deathicon", "NoSuchTemplate", 2}, {"Bullet", "BulletTemplate", 0}});
    // A refused registration must leave no entry at all, since a ring without copies would have
    // nothing to hand out.
    EXPECT_TRUE(pool.PoolObjectList.empty());
    EXPECT_TRUE(tw->logHistory().Contains("Pool object \"blood\" has no template assigned", engine::LogLevel::Error));
    EXPECT_TRUE(
            tw->logHistory().Contains("Pool object \"deathicon\" has no template assigned", engine::LogLevel::Error));
    EXPECT_TRUE(tw->logHistory().Contains("Pool object \"Bullet\" needs at least one copy", engine::LogLevel::Error));

    // Registering also works after the pool has started. The capitalised name was refused above,
    // so only the case of the letter separates the failing request below from the one that
    // succeeds.
    pool.RegisterObject("bullet", "BulletTemplate", 1);
    EXPECT_EQ(pool.Instantiate("Bullet", Vector3::zero(), Quaternion::identity()), nullptr);  // case-sensitive
    EXPECT_TRUE(tw->logHistory().Contains("Object Bullet has not been register for pooling.", engine::LogLevel::Error));
    EXPECT_EQ(pool.Instantiate("blood", Vector3::zero(), Quaternion::identity()), nullptr);
    EXPECT_NE(pool.Instantiate("bullet", Vector3::zero(), Quaternion::identity()), nullptr);
}
